#include "backup/BackupDiff.h"
#include "backup/BackupFile.h"
#include "backup/RestorePlan.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/LiveRead.h"
#include "cli/ProgressBar.h"
#include "cli/StationLoop.h"

namespace {
// How many of the registers still to write a message names before it counts the rest.
constexpr int NamedRemaining = 12;

// What a restore has done so far.
struct RestoreTally
{
    QList<RegisterKey> verified; // read back as the file has them
    QStringList mismatched;      // written and acknowledged, read back otherwise
    QString stopReason;          // why the restore stopped, before any read-back
};

// Writes what differs in one block and reads the block back.
enum class BlockOutcome { Done, Stopped };
BlockOutcome restoreBlock(StationClient &client, const RestoreBlock &block, RestoreTally *tally)
{
    bool written = true;
    if (block.whole) {
        written = client.writeWholeBlock(block.block, block.wholeWords());
    } else {
        for (const BackupRow &row : block.wanted) {
            written = block.block.kind == RegisterKind::Rtd
                          ? client.writeText(row.key.registerNumber, row.text)
                          : client.writeWord(block.block, row.key.registerNumber, row.raw);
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
        back = client.readBlock(block.block);
        runner.setInterruptible(true);
    }
    if (!back) {
        if (written)
            tally->stopReason = runner.errorText();
        return BlockOutcome::Stopped;
    }
    for (const BackupRow &row : block.wanted) {
        if (block.holds(*back, row))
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
        Console::err(QStringLiteral("vq742-cli: %1: %2\n").arg(path, warning));
    file = RestorePlan::restoredRows(*file);
    const bool apply = line.isSet("apply");

    return forEachStation(
        line,
        [&](StationClient &client, const Identification &id) {
            if (!RestorePlan::sameRegisterMap(file->header.firmware, id.firmware))
                return stationFailure(
                    client, ExitCode::BadInput,
                    RestorePlan::otherMapText(path, file->header, id.firmwareText, id.firmware));
            const QList<RegisterBlock> blocks = blocksOf(*file);
            RegisterBlock failed{RegisterKind::Rrp};
            // The controller's values first, so that only what differs is written.
            std::optional<Backup> controller =
                readLive(client, id, blocks, progressShown(line), &failed);
            if (!controller)
                return stationFailure(client, ExitCode::LineFault,
                                      QStringLiteral("restore: %1: %2; nothing written")
                                          .arg(blockText(failed), client.runner().errorText()));
            const RestorePlan plan(*controller, *file);
            const QList<RowDifference> &differences = plan.differences();
            Console::out(differenceTable(differences, controller->header, file->header,
                                         QStringLiteral("live"), QStringLiteral("file"))
                             .render(*format));
            if (!apply || differences.isEmpty())
                return ExitCode::Done;

            RestoreTally tally;
            const QList<RegisterKey> &verified = tally.verified;
            const qsizetype toWrite = plan.registerCount();
            const QList<RestoreBlock> &writes = plan.blocks();
            ProgressBar bar(QStringLiteral("restore %1").arg(client.station()), writes.size(),
                            progressShown(line));
            for (auto it = writes.cbegin(); it != writes.cend(); ++it) {
                if (restoreBlock(client, *it, &tally) == BlockOutcome::Stopped) {
                    QStringList remaining;
                    for (auto rest = it; rest != writes.cend(); ++rest) {
                        for (const BackupRow &row : rest->wanted) {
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
