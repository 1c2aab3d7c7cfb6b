/*
 * Runs the backup command: it checks the options, then for each station reads the chosen blocks
 * and writes each one out as it arrives. The options are checked before a folder is made or a
 * station is asked, so a mistyped command leaves nothing behind. Failures on the line and failures
 * of the output are kept apart, as they end with different exit codes. A summary row is added for
 * a station only once its backup is complete.
 */
#include "backup/BackupWriter.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/LiveRead.h"
#include "cli/ProgressBar.h"
#include "cli/StationLoop.h"
#include "station/NumberList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {
// Reads a comma-separated list of kinds, ignoring case and spaces around the names. The order
// given is kept and a repeated kind counts once: "RUP, rpd,rup" gives RUP and RPD. One unknown
// name refuses the whole list.
std::optional<QList<RegisterKind>> kindsFrom(const QString &option, const QString &text,
                                             QString *error)
{
    QList<RegisterKind> kinds;
    for (const QString &name : text.split(QLatin1Char(','))) {
        const std::optional<RegisterKind> kind = kindFromName(name.trimmed().toLower());
        if (!kind) {
            *error = QStringLiteral("%1: unknown kind \"%2\" (rrp, rup, rpd, rsd, rtd)")
                         .arg(option, name.trimmed());
            return std::nullopt;
        }
        if (!kinds.contains(*kind))
            kinds << *kind;
    }
    return kinds;
}

// A short write (the disk is full) leaves Qt without a reason, "Unknown error"; the system's
// reason is still in errno.
QString saveFailure(const QString &path, const QString &why)
{
    // Taken first, since the calls below may change errno.
    const int code = errno;
    // Asks a fresh QFile for the generic text instead of spelling it out, so the comparison also
    // holds when Qt's texts are translated. A reason that Qt does know is returned as it came.
    if (code == 0 || !why.endsWith(QFile().errorString()))
        return why;
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
}
} // namespace

int runBackup(const CommandLine &line)
{
    QString error;
    const std::optional<OutputTable::Format> format = formatFrom(line, &error);
    if (!format)
        return Console::fail(ExitCode::BadInput, error);
    if (!line.arguments().isEmpty())
        return Console::fail(ExitCode::BadInput, QStringLiteral("backup takes no arguments; the "
                                                                "file goes with -o"));
    const QString output = line.value("output");
    if (output.isEmpty())
        return Console::fail(ExitCode::BadInput, QStringLiteral("backup: -o FILE is missing"));
    const std::optional<QList<RegisterKind>> kinds = kindsFrom(
        line.optionText("what"), line.value("what", QStringLiteral("rrp,rup,rpd,rsd,rtd")), &error);
    if (!kinds)
        return Console::fail(ExitCode::BadInput, error);
    QList<int> patterns;
    // Only a first check, as the real limit depends on the firmware and is known once a station
    // has answered. Without the option the list stays empty.
    if (line.isSet("patterns")) {
        QString why;
        const std::optional<QList<int>> list =
            parseNumberList(line.value("patterns"), 1, 300, &why);
        if (!list)
            return Console::fail(ExitCode::BadInput,
                                 line.optionText("patterns") + QStringLiteral(": ") + why);
        patterns = *list;
    }
    const std::optional<QList<int>> stations = stationsFrom(line, QStringLiteral("1"), &error);
    if (!stations)
        return Console::fail(ExitCode::BadInput, error);
    // Several stations: -o names a folder, one file per station.
    const bool folder = stations->size() > 1;
    // "-": the backup is all that goes to standard output.
    const bool toOutput = Console::isStandardStream(output);
    if (folder && toOutput)
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("backup -o -: standard output takes the backup of one "
                                            "station"));
    // Succeeds too when the folder is already there.
    if (folder && !QDir().mkpath(output))
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("%1: the folder cannot be made").arg(output));

    OutputTable table({{QStringLiteral("station"), QStringLiteral("Station"), true},
                       {QStringLiteral("file"), QStringLiteral("File"), false},
                       {QStringLiteral("registers"), QStringLiteral("Registers"), true},
                       {QStringLiteral("exchanges"), QStringLiteral("Exchanges"), true},
                       {QStringLiteral("seconds"), QStringLiteral("Seconds"), true}});
    const int status = forEachStation(line, [&](StationClient &client, const Identification &id) {
        const FirmwareLimits limits = client.limits();
        // Checked for each station, since their firmwares may differ, and before the output is
        // opened, so that a refused station leaves no file.
        for (const int p : patterns) {
            if (p > limits.patterns)
                return stationFailure(client, ExitCode::BadInput,
                                      QStringLiteral("--patterns: %1 is above firmware %2's "
                                                     "limit of %3")
                                          .arg(p)
                                          .arg(id.firmwareText)
                                          .arg(limits.patterns));
        }
        QElapsedTimer clock;
        clock.start();
        // One less than the count so far, so that the identification already made is included:
        // with a count of 1 here and 21 at the end, the table shows 21 exchanges.
        const qint64 requestsBefore = client.runner().requestCount() - 1; // with its WHO
        const QString path =
            folder ? QDir(output).filePath(QStringLiteral("station-%1.csv")
                                               .arg(client.station(), 3, 10, QLatin1Char('0')))
                   : output;
        // Each block written as it arrives, to a temporary file beside `path` that replaces it
        // only once complete: an interrupted or failed backup never leaves a file that looks
        // whole. Unbuffered, so that the writer's buffer is the only one and a full disk is
        // seen at the write that meets it.
        QSaveFile saved(path);
        // Hides the outer `output`, the option's text; from here on only `path` names the
        // destination.
        QFile output;
        // The cast gives both sides of the choice one type. The writer and the error texts below
        // then work the same for a file and for standard output.
        QFileDevice &file = toOutput ? static_cast<QFileDevice &>(output) : saved;
        // Only the chosen one is opened. Closing a QFile opened on stdout leaves the stream itself
        // open.
        const bool opened = toOutput
                                ? output.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)
                                : saved.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        if (!opened)
            return Console::fail(ExitCode::BadInput,
                                 QStringLiteral("%1: %2").arg(path, file.errorString()));
        BackupWriter writer(&file, liveHeader(client, id));
        // To be called straight after the write that failed, because saveFailure() reads errno.
        const auto saveFailed = [&] {
            return Console::fail(
                ExitCode::BadInput,
                saveFailure(path, QStringLiteral("%1: %2").arg(path, file.errorString())));
        };
        // Cleared before each write, so that the reason found after one is its own.
        errno = 0;
        if (!writer.writeHeader())
            return saveFailed();
        const QList<RegisterBlock> blocks = backupBlocks(*kinds, patterns, limits);
        ProgressBar bar(QStringLiteral("station %1").arg(client.station()), blocks.size(),
                        progressShown(line));
        // A file that takes no more ends the backup, after the block already asked for.
        std::optional<int> saveStatus;
        // The count of blocks read is also the index of the first one not read, which the message
        // below relies on.
        const qsizetype read =
            client.readBlocks(blocks, [&](const RegisterBlock &block, const BlockValues &values) {
                errno = 0;
                if (!writer.writeBlock(block, values.words, values.texts)) {
                    saveStatus = saveFailed();
                    // Stops the reading; the reason is already reported and kept in saveStatus.
                    return false;
                }
                bar.advance();
                return true;
            });
        // Looked at before the count: a write failure also cuts the reading short and would
        // otherwise be reported as a line fault.
        if (saveStatus)
            return *saveStatus;
        // Returning without commit() makes QSaveFile drop its temporary file, so an earlier backup
        // at `path` stays as it was.
        if (read < blocks.size())
            return stationFailure(
                client, ExitCode::LineFault,
                QStringLiteral("backup: %1: %2; no file written")
                    .arg(blockText(blocks.at(read)), client.runner().errorText()));
        errno = 0;
        // The order matters: finish() has to succeed before commit() puts the file in place.
        // Standard output has nothing to commit.
        if (!writer.finish() || (!toOutput && !saved.commit()))
            return saveFailed();
        table.addRow({QString::number(client.station()), path, QString::number(writer.rowCount()),
                      QString::number(client.runner().requestCount() - requestsBefore),
                      QString::number(clock.elapsed() / 1000.0, 'f', 2)});
        return ExitCode::Done;
    });
    // Stations that were completed are listed even if another one failed; the status still tells
    // of the failure. With -o - the table would end up in the backup itself.
    if (!table.isEmpty() && !toOutput)
        Console::out(table.render(*format));
    return status;
}
