/*
 * Reads register blocks from a controller into a Backup, and names blocks for messages. readLive
 * fills the header first and then reads block by block; blocksOf can supply its list, so that a
 * controller is read for just the blocks another backup holds.
 */
#include "cli/LiveRead.h"

#include "cli/ProgressBar.h"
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

// Only neighbours are compared, so a block is listed once just when its rows stand together: rows
// of A, A, B give A, B, but A, B, A would give A twice.
QList<RegisterBlock> blocksOf(const Backup &backup)
{
    QList<RegisterBlock> blocks;
    for (const BackupRow &row : backup.rows) {
        if (blocks.isEmpty() || blocks.last() != row.key.block())
            blocks << row.key.block();
    }
    return blocks;
}

std::optional<Backup> readLive(StationClient &client, const Identification &id,
                               const QList<RegisterBlock> &blocks, bool showProgress,
                               RegisterBlock *failed)
{
    Backup backup;
    BackupHeader &h = backup.header;
    h.program = QStringLiteral("vq742-cli %1").arg(QLatin1String(BuildInfo::version));
    h.date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    h.port = client.runner().options().portLabel();
    h.settings = client.runner().options().settings;
    h.station = client.station();
    h.identification = id.text;
    h.firmwareText = id.firmwareText;
    h.firmware = id.firmware;
    ProgressBar bar(QStringLiteral("station %1").arg(client.station()), blocks.size(),
                    showProgress);
    for (const RegisterBlock &block : blocks) {
        const std::optional<BlockValues> values = client.readBlock(block);
        // One failed block discards what was read so far, so a caller gets no partial backup.
        // `failed` must not be null and is written only here.
        if (!values) {
            *failed = block;
            return std::nullopt;
        }
        backup.appendBlock(block, values->words, values->texts);
        bar.advance();
    }
    return backup;
}
