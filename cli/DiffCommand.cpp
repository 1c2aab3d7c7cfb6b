#include "backup/BackupDiff.h"
#include "backup/BackupFile.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/LiveRead.h"
#include "cli/StationLoop.h"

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
    // A file that cannot show a cut is compared all the same, with a word of warning.
    auto load = [&fileError](const QString &path) {
        QString warning;
        std::optional<Backup> backup = BackupFile::load(path, &fileError, &warning);
        if (backup && !warning.isEmpty())
            Console::err(
                QStringLiteral("vq742-cli: %1: %2\n")
                    .arg(Console::isStandardStream(path) ? QStringLiteral("standard input") : path,
                         warning));
        return backup;
    };
    const std::optional<Backup> a = load(files[0]);
    if (!a)
        return Console::fail(ExitCode::BadInput, BackupFile::errorText(files[0], fileError));
    if (!live) {
        const std::optional<Backup> b = load(files[1]);
        if (!b)
            return Console::fail(ExitCode::BadInput, BackupFile::errorText(files[1], fileError));
        const QList<RowDifference> differences = backupDifferences(*a, *b);
        Console::out(differenceTable(differences, a->header, b->header, QStringLiteral("A"),
                                     QStringLiteral("B"))
                         .render(*format));
        return differences.isEmpty() ? ExitCode::Done : ExitCode::Differs;
    }
    return forEachStation(
        line,
        [&](StationClient &client, const Identification &id) {
            RegisterBlock failed{RegisterKind::Rrp};
            const std::optional<Backup> controller =
                readLive(client, id, blocksOf(*a), progressShown(line), &failed);
            if (!controller)
                return stationFailure(client, ExitCode::LineFault,
                                      QStringLiteral("diff: %1: %2")
                                          .arg(blockText(failed), client.runner().errorText()));
            const QList<RowDifference> differences = backupDifferences(*a, *controller);
            Console::out(differenceTable(differences, a->header, controller->header,
                                         QStringLiteral("file"), QStringLiteral("live"))
                             .render(*format));
            return differences.isEmpty() ? ExitCode::Done : ExitCode::Differs;
        },
        // The station the backup was made from, unless told otherwise.
        a->header.station ? QString::number(a->header.station) : QStringLiteral("1"));
}
