/*
 * Turns the bytes of a present-values reply into a row of text cells, and that row into a CSV line
 * or a JSON object. Good and failed rows alike get one cell for each entry of CurrentValueRows, in
 * its order, which is what keeps cells, CSV headings and JSON keys in step. Both outputs work from
 * the cell text, where an empty cell means no value. Reading a log back starts from its header,
 * whose columns are found by name.
 */
#include "logging/LogRow.h"

#include "link/Frame.h"
#include "monitor/CurrentValues.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {
constexpr quint16 AbsentReading = 65535;

bool isWholeRcvReply(QByteArrayView reply, int replyLength)
{
    // Its header was checked by the exchange; bytes 7 to 10 are read by no window, so the log
    // takes what the present-values window takes.
    if (replyLength < Frame::HeaderLength + Frame::TrailerLength || reply.size() < replyLength)
        return false;
    // Looked for where the requested length puts it, not at the end of what came, so bytes after
    // it do not spoil the reply.
    const QByteArrayView trailer = reply.sliced(replyLength - Frame::TrailerLength, 3);
    return trailer[0] == Frame::ETX && trailer[1] == Frame::CR && trailer[2] == Frame::LF;
}

QString cellText(const CurrentValueRow &row, quint16 value)
{
    switch (row.kind) {
    case CurrentValueKind::Scaled:
        return row.conversion.realPointText(value);
    case CurrentValueKind::Bits:
        return stateWordText(row, value);
    case CurrentValueKind::RunMode:
    case CurrentValueKind::Copy:
        break;
    }
    return QString::number(value);
}

QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}
} // namespace

QString stateWordText(const CurrentValueRow &row, quint16 value)
{
    // The padding and toUpper() apply to the digits before the prefix is joined on, so "0x" stays
    // small: 171 in a word row gives "0x00AB".
    const int digits = row.width == CurrentValueWidth::Word ? 4 : 2;
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(digits, u'0').toUpper();
}

LogRow presentValuesRow(const QDateTime &time, int station, QByteArrayView reply, int replyLength)
{
    if (!isWholeRcvReply(reply, replyLength))
        return failedRow(time, station, LogStatus::NoReply);
    // Cuts off bytes received beyond the requested length, so that no field is read from them.
    const QByteArrayView block = reply.first(replyLength);
    LogRow row{time, station, LogStatus::Ok, {}};
    row.cells.reserve(qsizetype(CurrentValueRows.size()));
    for (const CurrentValueRow &field : CurrentValueRows) {
        const std::optional<quint16> value =
            currentValueInReply(field, replyLength) ? currentValueAt(block, field) : std::nullopt;
        if (!value) {
            // The empty cell keeps later values under their own headings; a field that the reply
            // does not hold leaves the status as it is.
            row.cells.append(QString());
        } else if (field.absentText && *value == AbsentReading) {
            // 65535 means no reading only in rows that have an absentText; elsewhere it is a value
            // like another. One such cell marks the whole row, while the other cells keep their
            // values.
            row.cells.append(QString());
            row.status = LogStatus::Sensor;
        } else {
            row.cells.append(cellText(field, *value));
        }
    }
    return row;
}

LogRow failedRow(const QDateTime &time, int station, LogStatus status)
{
    LogRow row{time, station, status, {}};
    // fill() also sizes the list, so a failed row has as many cells as a good one.
    row.cells.fill(QString(), qsizetype(CurrentValueRows.size()));
    return row;
}

QString logStatusText(LogStatus status)
{
    switch (status) {
    case LogStatus::Ok:
        return QStringLiteral("ok");
    case LogStatus::Sensor:
        return QStringLiteral("sensor");
    case LogStatus::NoReply:
        return QStringLiteral("no reply");
    case LogStatus::PortLost:
        return QStringLiteral("port lost");
    }
    return {};
}

QString logCsvHeader()
{
    QStringList names{QStringLiteral("time"), QStringLiteral("station")};
    for (const CurrentValueRow &field : CurrentValueRows)
        names.append(QString::fromLatin1(field.label));
    names.append(QStringLiteral("status"));
    return names.join(u',');
}

QString logCsvLine(const LogRow &row)
{
    // No cell holds a comma, a quote or a line end, so none needs quoting.
    QStringList cells{timeText(row.time), QString::number(row.station)};
    cells.append(row.cells);
    cells.append(logStatusText(row.status));
    return cells.join(u',');
}

QByteArray logJson(const LogRow &row)
{
    QJsonObject object{{QStringLiteral("time"), timeText(row.time)},
                       {QStringLiteral("station"), row.station},
                       {QStringLiteral("status"), logStatusText(row.status)}};
    for (qsizetype i = 0; i < qsizetype(CurrentValueRows.size()); ++i) {
        const CurrentValueRow &field = CurrentValueRows[std::size_t(i)];
        // A row with fewer cells than labels gives null for the rest.
        const QString cell = i < row.cells.size() ? row.cells[i] : QString();
        QJsonValue value = QJsonValue::Null;
        if (!cell.isEmpty()) {
            value = field.kind == CurrentValueKind::Bits ? QJsonValue(cell)
                                                         : QJsonValue(cell.toDouble());
        }
        object.insert(QString::fromLatin1(field.label), value);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<LogColumns> logColumnsFromHeader(QStringView header)
{
    // Trimming drops the line end, which would otherwise stay on the last name.
    const QStringList names = header.trimmed().toString().split(u',');
    const auto at = [&](const char *name) {
        return int(names.indexOf(QLatin1String(name)));
    };
    const LogColumns columns{at("time"), at("station"), at("T.SV"),
                             at("T.PV"), at("H.SV"),    at("H.PV")};
    // 0 is a valid position, the one "time" has in logCsvHeader(); indexOf() gives -1 for a
    // missing name.
    if (columns.time < 0 || columns.station < 0 || columns.tempSv < 0 || columns.tempPv < 0 ||
        columns.humiSv < 0 || columns.humiPv < 0)
        return std::nullopt;
    return columns;
}
