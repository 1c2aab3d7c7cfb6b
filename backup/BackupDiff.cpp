/*
 * Finds where two configurations differ by walking both row lists once, side by side, and lays the
 * result out as a table. The walk needs both lists in key order with each key once, as a Backup
 * holds them; unsorted input would pair the wrong rows. A difference carries the rows of both
 * sides, so the table converts values without going back to the backups.
 */
#include "backup/BackupDiff.h"

#include "backup/BlockTable.h"

// The smaller of the two keys in front has no partner in the other list. With registers 1, 3 in a
// and 1, 2 in b, 1 is compared, 2 is reported for b alone, and 3 for a alone once b has run out.
void appendDifferences(const QList<BackupRow> &a, const QList<BackupRow> &b,
                       QList<RowDifference> *differences)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() || j < b.size()) {
        if (j >= b.size() || (i < a.size() && a[i].key < b[j].key)) {
            differences->append({a[i].key, a[i], std::nullopt});
            ++i;
        } else if (i >= a.size() || b[j].key < a[i].key) {
            differences->append({b[j].key, std::nullopt, b[j]});
            ++j;
        } else {
            // Neither key is smaller, so both rows are the same register; word and text are
            // compared together, and equal rows leave no entry.
            if (a[i] != b[j])
                differences->append({a[i].key, a[i], b[j]});
            ++i;
            ++j;
        }
    }
}

QList<RowDifference> backupDifferences(const Backup &a, const Backup &b)
{
    QList<RowDifference> differences;
    appendDifferences(a.rows, b.rows, &differences);
    return differences;
}

QString keyText(const RegisterKey &key)
{
    QString where = kindName(key.kind);
    if (key.kind == RegisterKind::Rpd)
        where += QStringLiteral(" %1").arg(key.pattern);
    else if (key.kind == RegisterKind::Rsd)
        where += QStringLiteral(" %1/%2").arg(key.pattern).arg(key.segment);
    return where + QStringLiteral(" register %1").arg(key.registerNumber);
}

OutputTable differenceTable(const QList<RowDifference> &differences, const BackupHeader &a,
                            const BackupHeader &b, const QString &aName, const QString &bName)
{
    OutputTable table({{QStringLiteral("kind"), QStringLiteral("Kind"), false},
                       {QStringLiteral("pattern"), QStringLiteral("Ptn"), true},
                       {QStringLiteral("segment"), QStringLiteral("Seg"), true},
                       {QStringLiteral("register"), QStringLiteral("Reg"), true},
                       {QStringLiteral("name"), QStringLiteral("Name"), false},
                       {QStringLiteral("raw_a"), QStringLiteral("Raw ") + aName, true},
                       {QStringLiteral("raw_b"), QStringLiteral("Raw ") + bName, true},
                       {QStringLiteral("value_a"), QStringLiteral("Value ") + aName, true},
                       {QStringLiteral("value_b"), QStringLiteral("Value ") + bName, true}});
    // One name serves both sides, and it comes from b's firmware even where only a has the
    // register.
    const RegisterNames names(b.firmware);
    auto side = [](const std::optional<BackupRow> &row, const BackupHeader &header) {
        // A side without the register gives two empty cells, which keeps it apart from a raw value
        // of 0.
        if (!row)
            return std::pair<QString, QString>();
        if (row->key.kind == RegisterKind::Rtd)
            return std::pair(QString::fromLatin1(row->text.bytes().toByteArray().toHex()),
                             shownText(row->text));
        return std::pair(
            QString::number(row->raw),
            engineeringText(row->key.kind, row->key.registerNumber, header.firmware, row->raw));
    };
    for (const RowDifference &d : differences) {
        const auto [rawA, valueA] = side(d.a, a);
        const auto [rawB, valueB] = side(d.b, b);
        table.addRow({kindName(d.key.kind),
                      d.key.pattern ? QString::number(d.key.pattern) : QString(),
                      d.key.segment ? QString::number(d.key.segment) : QString(),
                      QString::number(d.key.registerNumber),
                      names.name(d.key.kind, d.key.registerNumber), rawA, rawB, valueA, valueB});
    }
    return table;
}
