#pragma once

#include "cli/LogRow.h"

#include <QFile>
#include <QString>

// The log file: opened for appending and never truncated; a new or empty file gets the header
// first. Each row is written, flushed and handed to the disk as it completes, so a crash or a
// power cut loses at most the row in progress.
class CsvLogFile
{
public:
    explicit CsvLogFile(const QString &path);

    // False, with the reason in errorString(), when the file cannot be opened for appending.
    bool open();
    bool append(const LogRow &row);
    QString errorString() const { return m_error; }

private:
    bool writeLine(const QString &line);

    QFile m_file;
    QString m_error;
};
