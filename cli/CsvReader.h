#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// RFC 4180 records: fields split at commas, a field in double quotes may hold commas, line
// ends and doubled quotes; records end at CR LF or LF. Empty lines are skipped.
struct CsvRecord
{
    int line; // where the record starts, from 1
    QList<QByteArray> fields;
};

struct CsvError
{
    int line;
    QString reason;
};

// Nothing, with the line and the reason in `error`, for a quote that is never closed or text
// right after a closing quote.
std::optional<QList<CsvRecord>> parseCsv(QByteArrayView text, CsvError *error);
