/*
 * Works out what a restore has to write. The constructor compares controller and file, groups the
 * file's differing rows by block, adds the controller's present values for those blocks, and then
 * decides for each block between one whole write and single ones. The remaining functions check
 * beforehand that both firmwares share a register map, word the refusal, and compare a block read
 * back with what was wanted.
 */
#include "backup/RestorePlan.h"

#include "userparams/UserParamScale.h"

#include <QMap>

bool RestoreBlock::wholeIsShorter(RegisterKind kind, qsizetype registers)
{
    // Only these two kinds are considered for a whole write. On a tie single writes win, as they
    // leave the block's other registers alone.
    return (kind == RegisterKind::Rpd || kind == RegisterKind::Rsd) &&
           blockWriteBytes(kind) < registers * singleWriteBytes(kind);
}

QList<quint16> RestoreBlock::wholeWords() const
{
    // Starts from the controller's words so that registers which do not differ are written back
    // unchanged. Register 1 is at index 0, so `live` must hold the block from its first register
    // on, without gaps.
    QList<quint16> words = live.words;
    for (const BackupRow &row : wanted)
        words[row.key.registerNumber - 1] = row.raw;
    return words;
}

bool RestoreBlock::holds(const BlockValues &back, const BackupRow &row) const
{
    const int i = row.key.registerNumber - 1;
    return block.kind == RegisterKind::Rtd ? back.texts.value(i) == row.text
                                           : back.words.value(i) == row.raw;
}

RestorePlan::RestorePlan(const Backup &controller, const Backup &file)
    : m_differences(backupDifferences(controller, file))
{
    QMap<RegisterBlock, RestoreBlock> blocks;
    for (const RowDifference &d : std::as_const(m_differences)) {
        // Without a row from the file there is nothing to write for this difference.
        if (!d.b)
            continue;
        RestoreBlock &block = blocks[d.key.block()];
        block.block = d.key.block();
        block.wanted.append(*d.b);
        ++m_registerCount;
    }
    // Blocks without a difference are passed over. The values are appended in row order, which is
    // what makes an index in `live` match a register number.
    for (const BackupRow &row : controller.rows) {
        const auto it = blocks.find(row.key.block());
        if (it == blocks.end())
            continue;
        if (row.key.kind == RegisterKind::Rtd)
            it->live.texts << row.text;
        else
            it->live.words << row.raw;
    }
    // The choice needs the full count of wanted rows, so it comes last; the map hands the blocks
    // over in key order.
    for (RestoreBlock &block : blocks) {
        block.whole = RestoreBlock::wholeIsShorter(block.block.kind, block.wanted.size());
        m_blocks.append(block);
    }
}

Backup RestorePlan::restoredRows(Backup file)
{
    file.rows.removeIf([](const BackupRow &row) { return row.key.kind == RegisterKind::Rrp; });
    return file;
}

bool RestorePlan::sameRegisterMap(double fileFirmware, double liveFirmware)
{
    const FirmwareLimits file = FirmwareLimits::of(fileFirmware);
    const FirmwareLimits live = FirmwareLimits::of(liveFirmware);
    if (file.userParams != live.userParams || file.patterns != live.patterns ||
        file.texts != live.texts)
        return false;
    // The counts are equal by now, so one bound serves both firmwares.
    for (int r = 1; r <= file.userParams; ++r) {
        if (userParamScale(fileFirmware, r) != userParamScale(liveFirmware, r))
            return false;
    }
    return true;
}

QString RestorePlan::limitsText(const QString &firmware, const FirmwareLimits &limits)
{
    return QStringLiteral("firmware %1 (%2 user parameters, %3 patterns, %4 texts)")
        .arg(firmware.isEmpty() ? QStringLiteral("unknown") : firmware)
        .arg(limits.userParams)
        .arg(limits.patterns)
        .arg(limits.texts);
}

QString RestorePlan::otherMapText(const QString &path, const BackupHeader &file,
                                  const QString &liveFirmwareText, double liveFirmware)
{
    return QStringLiteral("%1 was made under %2, the controller has %3: another register map; "
                          "nothing written")
        .arg(path, limitsText(file.firmwareText, file.limits()),
             limitsText(liveFirmwareText, FirmwareLimits::of(liveFirmware)));
}
