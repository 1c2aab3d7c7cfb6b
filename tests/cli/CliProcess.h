#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The real vq742-cli binary, run to its end as a technician's shell runs it.
struct CliResult
{
    int exitCode = -1;
    QString out;
    QString err;
    // Standard output as it came: a bitmap, a picture.
    QByteArray outBytes;
};

class CliProcess
{
public:
    static QString executablePath();
    // Runs vq742-cli with `arguments` and `input` on its standard input; exit code -1 when it
    // did not end within `timeoutMs`.
    static CliResult run(const QStringList &arguments, int timeoutMs = 600000,
                         const QByteArray &input = {});
    // The same, with the run's peak resident memory in KiB (-1 when it is not known).
    static CliResult runMeasured(const QStringList &arguments, qint64 *peakKiB,
                                 int timeoutMs = 600000);
    // The request frames a simulator run with -v logged to `logPath`, oldest first.
    static QList<QByteArray> simulatorRequests(const QString &logPath);
    // Only the writes among them (WRP, WUP, WPD, WSD, WTD).
    static QList<QByteArray> simulatorWrites(const QString &logPath);
};
