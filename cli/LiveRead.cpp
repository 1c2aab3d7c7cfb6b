#include "cli/LiveRead.h"

#include "cli/ProgressBar.h"
#include "link/BuildInfo.h"

std::optional<Backup> readLive(StationClient &client, const Identification &id,
                               const QList<RegisterBlock> &blocks, bool showProgress,
                               RegisterBlock *failed)
{
    Backup backup =
        liveBackup(QStringLiteral("vq742-cli %1").arg(QLatin1String(BuildInfo::version)),
                   client.runner().options().portLabel(), client.runner().options().settings,
                   client.station(), id);
    ProgressBar bar(QStringLiteral("station %1").arg(client.station()), blocks.size(),
                    showProgress);
    for (const RegisterBlock &block : blocks) {
        const std::optional<BlockValues> values = client.readBlock(block);
        if (!values) {
            *failed = block;
            return std::nullopt;
        }
        backup.appendBlock(block, values->words, values->texts);
        bar.advance();
    }
    return backup;
}
