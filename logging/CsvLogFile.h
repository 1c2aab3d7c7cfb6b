#pragma once

#include "logging/LogRow.h"

#include <QFile>
#include <QString>

#include <optional>

// The log file: opened for appending and never truncated; a new or empty file gets the header
// first. Each row is written and handed to the disk as it completes, so a crash or a power cut
// loses at most the row in progress.
//
// The file is the one at the path, looked at before every row: when the path leads to another
// file or to none (logrotate's create mode, a clean-up job), the path is opened again, a new
// file getting the header; a file emptied under the log (copytruncate) gets the header again.
// A row that cannot be written (a full disk) leaves the log open; the next row first ends the
// row left cut, so that none is glued to a fragment.
//
// "-" is standard output: the header, then the rows, each as it completes.
class CsvLogFile
{
public:
    explicit CsvLogFile(const QString &path);

    // A regular file, nothing yet, or "-": a device or a FIFO would take the rows without keeping
    // them, or block the log.
    static bool isUsablePath(const QString &path);

    // False, with the reason in errorString(), when the file cannot be opened for appending
    // or what it lacks (the header, the end of a cut row) cannot be written.
    bool open();
    // The path is opened again before the next row even when it still leads to the same file,
    // as a SIGHUP from logrotate asks.
    void reopenBeforeNextRow() { m_reopenAsked = true; }
    // False, with the reason in errorString(), when the row is not wholly in the file.
    bool append(const LogRow &row);
    QString errorString() const { return m_error; }
    const QString &path() const { return m_path; }

    // This run's rows in the file now at the path, and in what was there before it was last
    // moved, deleted or emptied.
    qint64 rowsInFile() const { return m_rowsInFile; }
    qint64 rowsBefore() const { return m_rowsBefore; }
    // How often a new file was begun at the path.
    int newFiles() const { return m_newFiles; }
    // What the last append() found at the path, as a line to say, or nothing; said once.
    QString takeNotice();

private:
    struct Identity
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity &) const = default;
    };
    static std::optional<Identity> identityAt(const QString &path);
    static Identity identityOf(QFile &file);

    bool openPath();
    // What the file's end asks of the next write: the header, the end of a cut row.
    void takeStock();
    bool followPath();
    void beginNewFile(const QString &notice);
    // Writes what the file lacks, then `line` if it is not empty; false when not all of it
    // went in.
    bool writeLine(const QByteArray &line);

    QString m_path;
    QFile m_file;
    bool m_standardOutput = false;
    // The file last opened, which the path should still lead to.
    std::optional<Identity> m_identity;
    // The file's size after the log last wrote to it: a smaller one was emptied under it.
    qint64 m_end = 0;
    bool m_needsHeader = false;
    // The file ends inside a row: cut by a crash or by a write the disk did not take.
    bool m_rowCut = false;
    bool m_reopenAsked = false;
    qint64 m_rowsInFile = 0;
    qint64 m_rowsBefore = 0;
    int m_newFiles = 0;
    QString m_notice;
    QString m_error;
};
