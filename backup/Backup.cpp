/*
 * Turns the values read from one block into backup rows, texts or words by the block's kind,
 * numbered from 1: the third word of rpd 5 becomes its register 3.
 */
#include "backup/Backup.h"

QList<BackupRow> blockRows(const RegisterBlock &block, const QList<quint16> &words,
                           const QList<TextField> &texts)
{
    QList<BackupRow> rows;
    if (block.kind == RegisterKind::Rtd) {
        rows.reserve(texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i)
            rows.append({{block.kind, block.pattern, block.segment, int(i) + 1}, 0, texts[i]});
        return rows;
    }
    rows.reserve(words.size());
    for (qsizetype i = 0; i < words.size(); ++i)
        rows.append({{block.kind, block.pattern, block.segment, int(i) + 1}, words[i], {}});
    return rows;
}
