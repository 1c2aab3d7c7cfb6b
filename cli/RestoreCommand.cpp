#include "cli/BackupDiff.h"
#include "cli/BackupFile.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/LiveRead.h"
#include "cli/ProgressBar.h"
#include "cli/StationLoop.h"
#include "userparams/UserParamScale.h"

#include <QMap>

namespace {
// How many of the registers still to write a message names before it counts the rest.
constexpr int NamedRemaining = 12;

QString limitsText(const QString &firmware, const FirmwareLimits &limits)
{
    return QStringLiteral("firmware %1 (%2 user parameters, %3 patterns, %4 texts)")
        .arg(firmware.isEmpty() ? QStringLiteral("unknown") : firmware)
        .arg(limits.userParams)
        .arg(limits.patterns)
        .arg(limits.texts);
}

// Whether every register the file holds means the same on the controller: the same counts
// and the same user-parameter map.
bool sameRegisterMap(double fileFirmware, double liveFirmware)
{
    const FirmwareLimits file = FirmwareLimits::of(fileFirmware);
    if (file.userParams != FirmwareLimits::of(liveFirmware).userParams ||
        file.patterns != FirmwareLimits::of(liveFirmware).patterns ||
        file.texts != FirmwareLimits::of(liveFirmware).texts)
        return false;
    for (int r = 1; r <= file.userParams; ++r) {
        if (userParamScale(fileFirmware, r) != userParamScale(liveFirmware, r))
            return false;
    }
    return true;
}

// What a restore has done so far.
struct RestoreTally
{
    QList<RegisterKey> verified; // read back as the file has them
    QStringList mismatched;      // written and acknowledged, read back otherwise
    QString stopReason;          // why the restore stopped, before any read-back
};

// Writes what differs in one block and reads the block back.
enum class BlockOutcome { Done, Stopped };
BlockOutcome restoreBlock(StationClient &client, const RegisterBlock &block,
                          const BlockValues &live, const QList<BackupRow> &wanted,
                          RestoreTally *tally)
{
    bool written = true;
    const qsizetype singles = wanted.size() * singleWriteBytes(block.kind);
    const bool whole = (block.kind == RegisterKind::Rpd || block.kind == RegisterKind::Rsd) &&
                       blockWriteBytes(block.kind) < singles;
    if (whole) {
        QList<quint16> words = live.words;
        for (const BackupRow &row : wanted)
            words[row.key.registerNumber - 1] = row.raw;
        written = client.writeWholeBlock(block, words);
    } else {
        for (const BackupRow &row : wanted) {
            written = block.kind == RegisterKind::Rtd
                          ? client.writeText(row.key.registerNumber, row.text)
                          : client.writeWord(block, row.key.registerNumber, row.raw);
            if (!written)
                break;
        }
    }
    ExchangeRunner &runner = client.runner();
    if (!written)
        tally->stopReason = runner.errorText();
    // Read back also after a failed write, since what did reach the controller counts as
    // written, and after Ctrl+C, which stops the writes but not the read-back of those it let
    // through.
    std::optional<BlockValues> back;
    if (!runner.portLost()) {
        runner.setInterruptible(false);
        back = client.readBlock(block);
        runner.setInterruptible(true);
    }
    if (!back) {
        if (written)
            tally->stopReason = runner.errorText();
        return BlockOutcome::Stopped;
    }
    for (const BackupRow &row : wanted) {
        const int i = row.key.registerNumber - 1;
        const bool same = block.kind == RegisterKind::Rtd ? back->texts.value(i) == row.text
                                                          : back->words.value(i) == row.raw;
        if (same)
            tally->verified.append(row.key);
        else if (written)
            tally->mismatched.append(keyText(row.key));
    }
    return written ? BlockOutcome::Done : BlockOutcome::Stopped;
}
} // namespace

int runRestore(const CommandLine &line)
{
    QString error;
    const std::optional<OutputTable::Format> format = formatFrom(line, &error);
    if (!format)
        return Console::fail(ExitCode::BadInput, error);
    if (line.arguments().size() != 1)
        return Console::fail(ExitCode::BadInput, QStringLiteral("restore takes one backup file"));
    const QString path = line.arguments().first();
    BackupFile::Error fileError;
    QString warning;
    std::optional<Backup> file = BackupFile::load(path, &fileError, &warning);
    if (!file)
        return Console::fail(ExitCode::BadInput,
                             BackupFile::errorText(path, fileError) + QStringLiteral("; nothing "
                                                                                     "written"));
    if (!warning.isEmpty())
        Console::err(
            QStringLiteral("vq742-cli: %1: %2\n")
                .arg(Console::isStandardStream(path) ? QStringLiteral("standard input") : path,
                     warning));
    // Run parameters are run control, not configuration: never written back.
    file->rows.removeIf([](const BackupRow &row) { return row.key.kind == RegisterKind::Rrp; });
    const bool apply = line.isSet("apply");

    return forEachStation(
        line,
        [&](StationClient &client, const Identification &id) {
            if (!sameRegisterMap(file->header.firmware, id.firmware))
                return stationFailure(
                    client, ExitCode::BadInput,
                    QStringLiteral("%1 was made under %2, the controller has %3: another register "
                                   "map; nothing written")
                        .arg(path, limitsText(file->header.firmwareText, file->header.limits()),
                             limitsText(id.firmwareText, client.limits())));
            const QList<RegisterBlock> blocks = blocksOf(*file);
            RegisterBlock failed{RegisterKind::Rrp};
            // The controller's values first, so that only what differs is written.
            std::optional<Backup> controller =
                readLive(client, id, blocks, progressShown(line), &failed);
            if (!controller)
                return stationFailure(client, ExitCode::LineFault,
                                      QStringLiteral("restore: %1: %2; nothing written")
                                          .arg(blockText(failed), client.runner().errorText()));
            const QList<RowDifference> differences = backupDifferences(*controller, *file);
            Console::out(differenceTable(differences, controller->header, file->header,
                                         QStringLiteral("live"), QStringLiteral("file"))
                             .render(*format));
            if (!apply || differences.isEmpty())
                return ExitCode::Done;

            // Per block: what the controller holds and what is to be written.
            QMap<RegisterBlock, QList<BackupRow>> wanted;
            for (const RowDifference &d : differences) {
                if (d.b)
                    wanted[d.key.block()].append(*d.b);
            }
            QMap<RegisterBlock, BlockValues> live;
            for (const BackupRow &row : controller->rows) {
                BlockValues &values = live[row.key.block()];
                if (row.key.kind == RegisterKind::Rtd)
                    values.texts << row.text;
                else
                    values.words << row.raw;
            }
            RestoreTally tally;
            const QList<RegisterKey> &verified = tally.verified;
            qsizetype toWrite = 0;
            for (const QList<BackupRow> &rows : std::as_const(wanted))
                toWrite += rows.size();
            ProgressBar bar(QStringLiteral("restore %1").arg(client.station()), wanted.size(),
                            progressShown(line));
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
                if (restoreBlock(client, it.key(), live.value(it.key()), it.value(), &tally) ==
                    BlockOutcome::Stopped) {
                    QStringList remaining;
                    for (auto rest = it; rest != wanted.cend(); ++rest) {
                        for (const BackupRow &row : rest.value()) {
                            if (!verified.contains(row.key) && remaining.size() < NamedRemaining)
                                remaining << keyText(row.key);
                        }
                    }
                    const qsizetype remainingCount = toWrite - verified.size();
                    if (remainingCount > NamedRemaining)
                        remaining
                            << QStringLiteral("and %1 more").arg(remainingCount - NamedRemaining);
                    return stationFailure(client, ExitCode::LineFault,
                                          QStringLiteral("restore stopped: %1; %2 of %3 registers "
                                                         "written and verified, %4 remain: %5")
                                              .arg(tally.stopReason)
                                              .arg(verified.size())
                                              .arg(toWrite)
                                              .arg(remainingCount)
                                              .arg(remaining.join(QStringLiteral(", "))));
                }
                bar.advance();
            }
            const QStringList &mismatched = tally.mismatched;
            if (!mismatched.isEmpty())
                return stationFailure(
                    client, ExitCode::Differs,
                    QStringLiteral("restore: %1 of %2 registers read back other than "
                                   "written: %3")
                        .arg(mismatched.size())
                        .arg(toWrite)
                        .arg(mismatched.first(qMin<qsizetype>(NamedRemaining, mismatched.size()))
                                 .join(QStringLiteral(", "))));
            Console::err(QStringLiteral("station %1: %2 registers written and verified\n")
                             .arg(client.station())
                             .arg(verified.size()));
            return ExitCode::Done;
        },
        // The station the backup was made from, unless told otherwise.
        file->header.station ? QString::number(file->header.station) : QStringLiteral("1"));
}
