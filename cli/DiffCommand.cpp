#include "backup/BackupDiff.h"
#include "backup/BackupSource.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/LiveRead.h"
#include "cli/ProgressBar.h"
#include "cli/StationLoop.h"

namespace {
// A file that cannot show a cut is compared all the same, with a word of warning.
void showWarning(const BackupSource &source)
{
    if (!source.warning().isEmpty())
        Console::err(QStringLiteral("vq742-cli: %1: %2\n")
                         .arg(BackupFile::displayName(source.path()), source.warning()));
}

// The two files' blocks side by side in key order.
bool diffFiles(BackupSource &a, BackupSource &b, QList<RowDifference> *differences,
               BackupFile::Error *error, QString *failedPath)
{
    *failedPath = a.path();
    const std::unique_ptr<BackupReader> readerA = a.reread(error);
    if (!readerA)
        return false;
    *failedPath = b.path();
    const std::unique_ptr<BackupReader> readerB = b.reread(error);
    if (!readerB)
        return false;
    FileBlock blockA;
    FileBlock blockB;
    const auto next = [&](BackupReader &reader, BackupSource &source, FileBlock *block) {
        const BackupReader::Result result = reader.nextBlock(block, error);
        if (result == BackupReader::Result::Error)
            *failedPath = source.path();
        return result;
    };
    BackupReader::Result resultA = next(*readerA, a, &blockA);
    BackupReader::Result resultB = next(*readerB, b, &blockB);
    using R = BackupReader::Result;
    while (resultA == R::Block || resultB == R::Block) {
        if (resultA == R::Error || resultB == R::Error)
            return false;
        const bool takeA =
            resultA == R::Block && (resultB != R::Block || blockA.block <= blockB.block);
        const bool takeB =
            resultB == R::Block && (resultA != R::Block || blockB.block <= blockA.block);
        appendDifferences(takeA ? blockA.rows : QList<BackupRow>(),
                          takeB ? blockB.rows : QList<BackupRow>(), differences);
        if (takeA)
            resultA = next(*readerA, a, &blockA);
        if (takeB)
            resultB = next(*readerB, b, &blockB);
    }
    return resultA != R::Error && resultB != R::Error;
}
} // namespace

int runDiff(const CommandLine &line)
{
    QString error;
    const std::optional<OutputTable::Format> format = formatFrom(line, &error);
    if (!format)
        return Console::fail(ExitCode::BadInput, error);
    const QStringList files = line.arguments();
    const bool live = line.isSet("live");
    if (files.size() != (live ? 1 : 2))
        return Console::fail(ExitCode::BadInput,
                             live ? QStringLiteral("diff --live takes one backup file")
                                  : QStringLiteral("diff takes two backup files, or one and "
                                                   "--live"));
    if (files.count(QStringLiteral("-")) > 1)
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("diff - -: standard input holds one backup only"));
    BackupFile::Error fileError;
    BackupSource a(files[0]);
    qsizetype blocks = 0;
    if (!a.check([&blocks](const FileBlock &) { ++blocks; }, &fileError))
        return Console::fail(ExitCode::BadInput, BackupFile::errorText(files[0], fileError));
    showWarning(a);
    if (!live) {
        BackupSource b(files[1]);
        if (!b.check([](const FileBlock &) {}, &fileError))
            return Console::fail(ExitCode::BadInput, BackupFile::errorText(files[1], fileError));
        showWarning(b);
        QList<RowDifference> differences;
        QString failedPath;
        if (!diffFiles(a, b, &differences, &fileError, &failedPath))
            return Console::fail(ExitCode::BadInput, BackupFile::errorText(failedPath, fileError));
        Console::out(differenceTable(differences, a.header(), b.header(), QStringLiteral("A"),
                                     QStringLiteral("B"))
                         .render(*format));
        return differences.isEmpty() ? ExitCode::Done : ExitCode::Differs;
    }
    return forEachStation(
        line,
        [&](StationClient &client, const Identification &id) {
            const std::unique_ptr<BackupReader> reader = a.reread(&fileError);
            if (!reader)
                return Console::fail(ExitCode::BadInput,
                                     BackupFile::errorText(files[0], fileError));
            const BackupHeader controller = liveHeader(client, id);
            QList<RowDifference> differences;
            ProgressBar bar(QStringLiteral("station %1").arg(client.station()), blocks,
                            progressShown(line));
            FileBlock block;
            BackupReader::Result result;
            while ((result = reader->nextBlock(&block, &fileError)) ==
                   BackupReader::Result::Block) {
                const std::optional<BlockValues> values = client.readBlock(block.block);
                if (!values)
                    return stationFailure(
                        client, ExitCode::LineFault,
                        QStringLiteral("diff: %1: %2")
                            .arg(blockText(block.block), client.runner().errorText()));
                appendDifferences(block.rows, blockRows(block.block, values->words, values->texts),
                                  &differences);
                bar.advance();
            }
            if (result == BackupReader::Result::Error)
                return Console::fail(ExitCode::BadInput,
                                     BackupFile::errorText(files[0], fileError));
            Console::out(differenceTable(differences, a.header(), controller,
                                         QStringLiteral("file"), QStringLiteral("live"))
                             .render(*format));
            return differences.isEmpty() ? ExitCode::Done : ExitCode::Differs;
        },
        // The station the backup was made from, unless told otherwise.
        a.header().station ? QString::number(a.header().station) : QStringLiteral("1"));
}
