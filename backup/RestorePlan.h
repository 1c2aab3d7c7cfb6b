#pragma once

#include "backup/Backup.h"
#include "backup/BackupDiff.h"
#include "station/StationFrames.h"

#include <QList>
#include <QString>

// One block's part of a restore: what the controller holds, the file's rows that differ from
// it, and whether they go in one whole-block write, when that is shorter on the line than the
// single ones.
struct RestoreBlock
{
    RegisterBlock block{RegisterKind::Rrp};
    BlockValues live;
    QList<BackupRow> wanted;
    bool whole = false;

    // Whether `registers` of a block of `kind` go in one whole-block write, shorter on the line
    // than one request each.
    static bool wholeIsShorter(RegisterKind kind, qsizetype registers);
    // The whole block as written: the controller's words with the wanted ones in place.
    QList<quint16> wholeWords() const;
    // Whether the block as read back holds `row` as the file has it.
    bool holds(const BlockValues &back, const BackupRow &row) const;
};

// What a restore of a backup file writes to a controller: only the registers whose values
// differ, block by block in key order; run parameters never, since they are run control and
// not configuration.
class RestorePlan
{
public:
    // `controller` is the controller as read just now, block for block those of `file`
    // (blocksOf(restoredRows(file))).
    RestorePlan(const Backup &controller, const Backup &file);

    // The file's rows a restore may write: all but the run parameters.
    static Backup restoredRows(Backup file);
    // Whether every register a file made under `fileFirmware` holds means the same on a
    // controller with `liveFirmware`: the same counts and the same user-parameter map.
    static bool sameRegisterMap(double fileFirmware, double liveFirmware);
    // "firmware 2.20 (512 user parameters, 100 patterns, 111 texts)".
    static QString limitsText(const QString &firmware, const FirmwareLimits &limits);
    // Why `path`, made under the file's firmware, is not restored to the controller's.
    static QString otherMapText(const QString &path, const BackupHeader &file,
                                const QString &liveFirmwareText, double liveFirmware);

    const QList<RowDifference> &differences() const { return m_differences; }
    const QList<RestoreBlock> &blocks() const { return m_blocks; }
    // Registers to write.
    qsizetype registerCount() const { return m_registerCount; }

private:
    QList<RowDifference> m_differences;
    QList<RestoreBlock> m_blocks;
    qsizetype m_registerCount = 0;
};
