/*
 * Compares a backup file with the controllers and, with --apply, writes the registers that differ.
 * The file is checked in full first, then read again for each station beside the live blocks to
 * collect the differences and a list of blocks to write. The difference table is printed in either
 * case. Writing starts after all comparing for that station is finished, and restoreBlock reads
 * each block back, so the tally holds what the controller really reports. A failure before the
 * writes leaves that station unchanged.
 */
#include "backup/BackupDiff.h"
#include "backup/BackupSource.h"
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
    // Filled from the read-back and not from acknowledgements, so a register counts here even if
    // the write of its block was cut short after it.
    QList<RegisterKey> verified; // read back as the file has them
    QStringList mismatched;      // written and acknowledged, read back otherwise
    QString stopReason;          // why the restore stopped, before any read-back
};

// Writes what differs in one block and reads the block back.
enum class BlockOutcome { Done, Stopped };
// Writes the block in one request or register by register, then sorts the wanted registers by what
// the read-back shows. Done means that the writes and the read-back went through, not that the
// values match: mismatches are left in the tally and the restore goes on. Stopped ends the restore
// of this station.
BlockOutcome restoreBlock(StationClient &client, const RestoreBlock &block, RestoreTally *tally)
{
    bool written = true;
    if (block.whole) {
        written = client.writeWholeBlock(block.block, block.wholeWords());
    } else {
        // Stops at the first register that fails; those before it may already be in the
        // controller, which the read-back below finds out.
        for (const BackupRow &row : block.wanted) {
            // Texts have a request of their own; the other kinds go out as raw words.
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
    // With the port gone a read-back cannot work, so `back` stays empty and the block counts as
    // stopped.
    if (!runner.portLost()) {
        runner.setInterruptible(false);
        back = client.readBlock(block.block);
        runner.setInterruptible(true);
    }
    if (!back) {
        // When the write itself failed, stopReason already holds its error, and the failed
        // read-back must not replace it.
        if (written)
            tally->stopReason = runner.errorText();
        return BlockOutcome::Stopped;
    }
    // After a failed write, a register that does not match may never have been sent. It is then
    // left out of both lists and shows up among the remaining ones, not as a mismatch.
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
    // The whole file checked before the first write, keeping none of its rows. Run parameters
    // are run control, not configuration: never written back, and not read.
    BackupSource file(path);
    qsizetype blockCount = 0;
    // Skips the same kind as the comparing loop below, so the bar's total equals the number of
    // times that loop advances it.
    const auto counted = [&blockCount](const FileBlock &block) {
        if (block.block.kind != RegisterKind::Rrp)
            ++blockCount;
    };
    if (!file.check(counted, &fileError))
        return Console::fail(ExitCode::BadInput,
                             BackupFile::errorText(path, fileError) + QStringLiteral("; nothing "
                                                                                     "written"));
    if (!file.warning().isEmpty())
        Console::err(QStringLiteral("vq742-cli: %1: %2\n")
                         .arg(BackupFile::displayName(path), file.warning()));
    const BackupHeader &header = file.header();
    const bool apply = line.isSet("apply");

    return forEachStation(
        line,
        [&](StationClient &client, const Identification &id) {
            // Tested before a block is read: with another register map, the same register number
            // need not mean the same setting.
            if (!RestorePlan::sameRegisterMap(header.firmware, id.firmware))
                return stationFailure(client, ExitCode::BadInput,
                                      RestorePlan::otherMapText(BackupFile::displayName(path),
                                                                header, id.firmwareText,
                                                                id.firmware));
            // A fresh reader per station, since the loop below reads it through to the end and the
            // next station must start at the first block again.
            const std::unique_ptr<BackupReader> reader = file.reread(&fileError);
            if (!reader)
                return Console::fail(ExitCode::BadInput, BackupFile::errorText(path, fileError) +
                                                             QStringLiteral("; nothing written"));
            // The controller's values first, block by block as the file has them, so that only
            // what differs is written; of each block only its differences are kept.
            const BackupHeader controller = liveHeader(client, id);
            QList<RowDifference> differences;
            QList<RestoreBlock> toWrite;
            {
                // The bar's scope closes before the table is printed, so its line is erased by
                // then and does not mix with the output.
                ProgressBar bar(QStringLiteral("station %1").arg(client.station()), blockCount,
                                progressShown(line));
                FileBlock block;
                BackupReader::Result result;
                while ((result = reader->nextBlock(&block, &fileError)) ==
                       BackupReader::Result::Block) {
                    if (block.block.kind == RegisterKind::Rrp)
                        continue;
                    // A block that cannot be read gives up this station entirely. Nothing has been
                    // written yet, as toWrite is still being collected.
                    const std::optional<BlockValues> values = client.readBlock(block.block);
                    if (!values)
                        return stationFailure(
                            client, ExitCode::LineFault,
                            QStringLiteral("restore: %1: %2; nothing written")
                                .arg(blockText(block.block), client.runner().errorText()));
                    // Marks where this block's differences begin in the list shared by the whole
                    // station. If it held 5 and now holds 7, entries 5 and 6 belong to this block.
                    const qsizetype before = differences.size();
                    appendDifferences(blockRows(block.block, values->words, values->texts),
                                      block.rows, &differences);
                    RestoreBlock write{block.block, {}, {}, false};
                    for (qsizetype i = before; i < differences.size(); ++i) {
                        // `b` is the file's side of a difference. Where the file has no row for a
                        // register there is nothing to write, so the difference is shown in the
                        // table but not queued.
                        if (differences[i].b)
                            write.wanted.append(*differences[i].b);
                    }
                    if (write.wanted.isEmpty()) {
                        bar.advance();
                        continue;
                    }
                    write.whole =
                        RestoreBlock::wholeIsShorter(block.block.kind, write.wanted.size());
                    // The live values are kept for blocks written whole, since such a write also
                    // covers registers that do not differ; for single writes they are not needed.
                    if (write.whole)
                        write.live = *values;
                    toWrite.append(std::move(write));
                    bar.advance();
                }
                // The loop ends on the end of the file as well as on an error. Without this test a
                // file that became unreadable midway would be restored in part.
                if (result == BackupReader::Result::Error)
                    return Console::fail(ExitCode::BadInput,
                                         BackupFile::errorText(path, fileError) +
                                             QStringLiteral("; nothing written"));
            }
            Console::out(differenceTable(differences, controller, header, QStringLiteral("live"),
                                         QStringLiteral("file"))
                             .render(*format));
            // Without --apply the command ends here with the table as its result, and the exit
            // code is Done even if there are differences.
            if (!apply || differences.isEmpty())
                return ExitCode::Done;

            RestoreTally tally;
            // A reference, so it grows as restoreBlock adds to the tally.
            const QList<RegisterKey> &verified = tally.verified;
            qsizetype registersToWrite = 0;
            for (const RestoreBlock &write : std::as_const(toWrite))
                registersToWrite += write.wanted.size();
            ProgressBar bar(QStringLiteral("restore %1").arg(client.station()), toWrite.size(),
                            progressShown(line));
            for (qsizetype i = 0; i < toWrite.size(); ++i) {
                const RestoreBlock &write = toWrite[i];
                if (restoreBlock(client, write, &tally) == BlockOutcome::Stopped) {
                    QStringList remaining;
                    // Starts at the block that stopped, leaving out its registers that were
                    // verified after all.
                    for (qsizetype rest = i; rest < toWrite.size(); ++rest) {
                        for (const BackupRow &row : toWrite[rest].wanted) {
                            if (!verified.contains(row.key) && remaining.size() < NamedRemaining)
                                remaining << keyText(row.key);
                        }
                    }
                    // With 40 registers to write and 10 verified, 30 remain: the message names 12
                    // and ends with "and 18 more".
                    const qsizetype remainingCount = registersToWrite - verified.size();
                    if (remainingCount > NamedRemaining)
                        remaining
                            << QStringLiteral("and %1 more").arg(remainingCount - NamedRemaining);
                    return stationFailure(client, ExitCode::LineFault,
                                          QStringLiteral("restore stopped: %1; %2 of %3 registers "
                                                         "written and verified, %4 remain: %5")
                                              .arg(tally.stopReason)
                                              .arg(verified.size())
                                              .arg(registersToWrite)
                                              .arg(remainingCount)
                                              .arg(remaining.join(QStringLiteral(", "))));
                }
                bar.advance();
            }
            const QStringList &mismatched = tally.mismatched;
            // Reported after all blocks have been written, so one register that reads back
            // differently does not keep the rest from being restored.
            if (!mismatched.isEmpty())
                return stationFailure(
                    client, ExitCode::Differs,
                    QStringLiteral("restore: %1 of %2 registers read back other than "
                                   "written: %3")
                        .arg(mismatched.size())
                        .arg(registersToWrite)
                        .arg(mismatched.first(qMin<qsizetype>(NamedRemaining, mismatched.size()))
                                 .join(QStringLiteral(", "))));
            // Goes to standard error, so standard output holds just the difference table.
            Console::err(QStringLiteral("station %1: %2 registers written and verified\n")
                             .arg(client.station())
                             .arg(verified.size()));
            return ExitCode::Done;
        },
        // The station the backup was made from, unless told otherwise.
        header.station ? QString::number(header.station) : QStringLiteral("1"));
}
