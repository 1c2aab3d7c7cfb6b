#pragma once

#include "backup/BackupReader.h"

#include <QFile>
#include <QTemporaryFile>

#include <functional>
#include <memory>

// A backup file that diff and restore read twice and never hold: once through to the end,
// checked whole before anything is sent or compared, then again a block at a time as its
// blocks are compared with the controller's or another file's. "-" is standard input, kept
// in a temporary file (within the size a file may have) so that it too can be read twice.
class BackupSource
{
public:
    explicit BackupSource(const QString &path) : m_path(path), m_file(path) {}

    // The file opened and checked to its end, each block shown to `seen`. A file that cannot
    // show a cut is taken all the same, and warning() says so.
    bool check(const std::function<void(const FileBlock &)> &seen, BackupFile::Error *error);
    // A reader from the first line again, the header read.
    std::unique_ptr<BackupReader> reread(BackupFile::Error *error);

    // The path as given ("-" for standard input).
    QString path() const { return m_path; }
    const BackupHeader &header() const { return m_header; }
    QString warning() const { return m_warning; }

private:
    bool spoolStandardInput(BackupFile::Error *error);
    QIODevice &device();

    QString m_path;
    QFile m_file;
    QTemporaryFile m_spool;
    BackupHeader m_header;
    QString m_warning;
};
