#include "cli/LiveRead.h"

#include "link/BuildInfo.h"

BackupHeader liveHeader(StationClient &client, const Identification &id)
{
    return liveBackup(QStringLiteral("vq742-cli %1").arg(QLatin1String(BuildInfo::version)),
                      client.runner().options().portLabel(), client.runner().options().settings,
                      client.station(), id)
        .header;
}
