#include "cli/LiveRead.h"

#include "link/BuildInfo.h"

#include <QDateTime>

QString blockText(const RegisterBlock &block)
{
    QString text = kindName(block.kind).toUpper();
    if (block.pattern)
        text += QStringLiteral(" pattern %1").arg(block.pattern);
    if (block.segment)
        text += QStringLiteral(" segment %1").arg(block.segment);
    return text;
}

BackupHeader liveHeader(StationClient &client, const Identification &id)
{
    BackupHeader h;
    h.program = QStringLiteral("vq742-cli %1").arg(QLatin1String(BuildInfo::version));
    h.date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    h.port = client.runner().options().portLabel();
    h.settings = client.runner().options().settings;
    h.station = client.station();
    h.identification = id.text;
    h.firmwareText = id.firmwareText;
    h.firmware = id.firmware;
    return h;
}
