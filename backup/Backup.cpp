#include "backup/Backup.h"

void Backup::appendBlock(const RegisterBlock &block, const QList<quint16> &words,
                         const QList<TextField> &texts)
{
    if (block.kind == RegisterKind::Rtd) {
        for (qsizetype i = 0; i < texts.size(); ++i)
            rows.append({{block.kind, block.pattern, block.segment, int(i) + 1}, 0, texts[i]});
        return;
    }
    for (qsizetype i = 0; i < words.size(); ++i)
        rows.append({{block.kind, block.pattern, block.segment, int(i) + 1}, words[i], {}});
}
