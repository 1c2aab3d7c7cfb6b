#pragma once

#include "backup/Backup.h"
#include "backup/OutputTable.h"

#include <QList>

#include <optional>

// A register whose value differs between two configurations, or that only one of them has.
struct RowDifference
{
    RegisterKey key;
    std::optional<BackupRow> a;
    std::optional<BackupRow> b;
};

// The differences between two lists of rows in key order, appended in key order.
void appendDifferences(const QList<BackupRow> &a, const QList<BackupRow> &b,
                       QList<RowDifference> *differences);

// Both backups' rows in key order.
QList<RowDifference> backupDifferences(const Backup &a, const Backup &b);

// Each difference with its name, both raw values and both engineering values (texts: both
// texts and both byte strings), each side read with its own firmware's conversions.
OutputTable differenceTable(const QList<RowDifference> &differences, const BackupHeader &a,
                            const BackupHeader &b, const QString &aName, const QString &bName);

// "rpd 5 register 7", "rsd 5/3 register 29", "rup register 2".
QString keyText(const RegisterKey &key);
