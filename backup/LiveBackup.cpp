/*
 * Helpers for a backup taken from a controller: a header with no rows yet, a block's name for
 * messages, and the list of blocks that a backup's rows cover.
 */
#include "backup/LiveBackup.h"

#include <QDateTime>

Backup liveBackup(const QString &program, const QString &portLabel, const QString &settings,
                  int station, const Identification &id)
{
    Backup backup;
    BackupHeader &h = backup.header;
    h.program = program;
    // UTC, so the text does not depend on the computer's time zone.
    h.date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    h.port = portLabel;
    h.settings = settings;
    h.station = station;
    h.identification = id.text;
    h.firmwareText = id.firmwareText;
    h.firmware = id.firmware;
    return backup;
}

QString blockText(const RegisterBlock &block)
{
    QString text = kindName(block.kind).toUpper();
    // Pattern or segment 0 means that the kind has none.
    if (block.pattern)
        text += QStringLiteral(" pattern %1").arg(block.pattern);
    if (block.segment)
        text += QStringLiteral(" segment %1").arg(block.segment);
    return text;
}

QList<RegisterBlock> blocksOf(const Backup &backup)
{
    QList<RegisterBlock> blocks;
    for (const BackupRow &row : backup.rows) {
        // Compares with the last block only, so a block's rows must stand together: rows of A, A,
        // B give A, B, but A, B, A would list A twice.
        if (blocks.isEmpty() || blocks.last() != row.key.block())
            blocks << row.key.block();
    }
    return blocks;
}
