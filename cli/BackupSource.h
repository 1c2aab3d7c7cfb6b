#pragma once

#include "cli/BackupReader.h"

#include <QFile>

#include <functional>
#include <memory>

// A backup file that diff and restore read twice and never hold: once through to the end,
// checked whole before anything is sent or compared, then again a block at a time as its
// blocks are compared with the controller's or another file's.
class BackupSource
{
public:
    explicit BackupSource(const QString &path) : m_file(path) {}

    // The file opened and checked to its end, each block shown to `seen`; a file that cannot
    // show a cut is taken all the same, with a word of warning on standard error.
    bool check(const std::function<void(const FileBlock &)> &seen, BackupFile::Error *error);
    // A reader from the first line again, the header read.
    std::unique_ptr<BackupReader> reread(BackupFile::Error *error);

    QString path() const { return m_file.fileName(); }
    const BackupHeader &header() const { return m_header; }

private:
    QFile m_file;
    BackupHeader m_header;
};
