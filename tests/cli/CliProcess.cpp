/*
 * Runs a command-line program for tests and reads back what it and a simulator left behind. Plain
 * and measured runs share one helper that feeds input, waits and collects output and exit code;
 * the measured run starts a wrapper program that launches the CLI and leaves a report file. The
 * log readers work on a path alone, with write requests filtered from the full list of received
 * frames.
 */
#include "CliProcess.h"

#include "ChildProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#ifndef VQ742_CLI_PATH
#define VQ742_CLI_PATH ""
#endif
#ifndef VQ742_PEAK_MEMORY_PATH
#define VQ742_PEAK_MEMORY_PATH ""
#endif

QString CliProcess::executablePath()
{
    return QStringLiteral(VQ742_CLI_PATH);
}

namespace {
CliResult runProgram(const QString &program, const QStringList &arguments, int timeoutMs,
                     const QByteArray &input)
{
    QProcess process;
    ChildProcess::diesWithTest(process);
    process.start(program, arguments);
    CliResult result;
    if (!process.waitForStarted(10000))
        return result;
    // Ended, so that a program reading it is not left waiting.
    process.write(input);
    process.closeWriteChannel();
    // On timeout the output so far is dropped, and the caller gets the result as it was
    // constructed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.outBytes = process.readAllStandardOutput();
    result.out = QString::fromUtf8(result.outBytes);
    result.err = QString::fromUtf8(process.readAllStandardError());
    // A crash has no meaningful exit code, so it is reported as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}
} // namespace

CliResult CliProcess::run(const QStringList &arguments, int timeoutMs, const QByteArray &input)
{
    return runProgram(executablePath(), arguments, timeoutMs, input);
}

CliResult CliProcess::runMeasured(const QStringList &arguments, qint64 *peakKiB, int timeoutMs)
{
    *peakKiB = -1;
    // The folder is deleted on return, so the report must be read before then.
    QTemporaryDir folder;
    const QString report = folder.filePath(QStringLiteral("peak"));
    const CliResult result =
        runProgram(QStringLiteral(VQ742_PEAK_MEMORY_PATH),
                   QStringList{report, executablePath()} + arguments, timeoutMs, {});
    QFile file(report);
    if (file.open(QIODevice::ReadOnly)) {
        bool ok = false;
        // An empty report fails the conversion and leaves -1 in place.
        const qint64 kib = file.readAll().split(' ').value(0).toLongLong(&ok);
        if (ok)
            *peakKiB = kib;
    }
    return result;
}

QList<QByteArray> CliProcess::simulatorRequests(const QString &logPath)
{
    QFile file(logPath);
    QList<QByteArray> frames;
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    const QByteArray marker = "vq742-sim: RX ";
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith(marker))
            continue;
        // The search starts past the marker, which has a colon of its own: "vq742-sim: RX 2: 57
        // 48" yields bytes 57 48.
        const qsizetype colon = line.indexOf(':', marker.size());
        if (colon < 0)
            continue;
        frames << QByteArray::fromHex(line.mid(colon + 1).replace(' ', ""));
    }
    return frames;
}

QList<QByteArray> CliProcess::simulatorWrites(const QString &logPath)
{
    QList<QByteArray> writes;
    for (const QByteArray &frame : simulatorRequests(logPath)) {
        // The size check guarantees that bytes 4 to 6 exist; "WHO" there also starts with W but is
        // not counted as a write.
        if (frame.size() > 6 && frame.at(4) == 'W' && frame.mid(4, 3) != "WHO")
            writes << frame;
    }
    return writes;
}
