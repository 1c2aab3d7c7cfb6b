/*
 * Reads a log file line by line into one station's samples. The header decides which column holds
 * which value; each row is then matched to the station, parsed as a whole, and either appended or
 * counted as skipped. Sorting comes last, once all rows are in.
 */
#include "logging/RunRecord.h"

#include "logging/LogRow.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {
// An empty cell is a missing value and leaves the flag alone; text that is no finite number clears
// it. The flag is never set to true here, so several calls can share it and one bad cell rejects
// the row.
std::optional<double> numberCell(const QList<QByteArray> &cells, int column, bool *ok)
{
    const QByteArray &cell = cells[column];
    if (cell.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const double value = cell.toDouble(&isNumber);
    // "nan" and "inf" read as numbers, but no reading is either.
    isNumber = isNumber && std::isfinite(value);
    if (!isNumber)
        *ok = false;
    return isNumber ? std::optional<double>(value) : std::nullopt;
}
} // namespace

std::optional<RunRecord> readRunRecord(QIODevice &file, int station, QString *error)
{
    const QByteArray header = file.readLine();
    const std::optional<LogColumns> columns =
        logColumnsFromHeader(QString::fromUtf8(header).trimmed());
    if (!columns) {
        *error = QStringLiteral("line 1: not the header of a present-values log");
        return std::nullopt;
    }
    // The cells a row must have for the indexing below to stay in bounds: if the rightmost column
    // used is index 6, a row needs 7.
    const int needed = 1 + std::max({columns->time, columns->station, columns->tempSv,
                                     columns->tempPv, columns->humiSv, columns->humiPv});
    RunRecord record{station, {}};
    qint64 lineNumber = 1;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        const QList<QByteArray> cells = line.split(',');
        bool ok = cells.size() >= needed;
        const int rowStation = ok ? cells[columns->station].toInt(&ok) : 0;
        // With station 0 requested, the first row with a readable station number settles it, even
        // if the rest of that row is then rejected.
        if (ok && record.station == 0)
            record.station = rowStation;
        // Another station's row is left out without counting as skipped, and its other cells are
        // not checked.
        if (ok && rowStation != record.station)
            continue;
        const QDateTime time =
            ok ? QDateTime::fromString(QString::fromLatin1(cells[columns->time]), Qt::ISODateWithMs)
               : QDateTime();
        ok = ok && time.isValid();
        RunSample sample;
        if (ok) {
            sample.msecsSinceEpoch = time.toMSecsSinceEpoch();
            sample.tempSv = numberCell(cells, columns->tempSv, &ok);
            sample.tempPv = numberCell(cells, columns->tempPv, &ok);
            sample.humiSv = numberCell(cells, columns->humiSv, &ok);
            sample.humiPv = numberCell(cells, columns->humiPv, &ok);
        }
        if (!ok) {
            // A row cut short by a crash or a power cut is passed over, not drawn.
            if (record.skippedLines++ == 0)
                record.firstSkippedLine = lineNumber;
            continue;
        }
        record.samples.push_back(sample);
    }
    // The station is still 0 here only if no row supplied another number.
    if (record.samples.empty()) {
        *error = record.station == 0 ? QStringLiteral("no rows")
                                     : QStringLiteral("no rows for station %1").arg(record.station);
        return std::nullopt;
    }
    // A file appended to by runs whose clocks disagreed is still drawn from left to right.
    std::stable_sort(record.samples.begin(), record.samples.end(),
                     [](const RunSample &a, const RunSample &b) {
                         // Rows with equal times keep their file order, as the sort is stable.
                         return a.msecsSinceEpoch < b.msecsSinceEpoch;
                     });
    return record;
}
