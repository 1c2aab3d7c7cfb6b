#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

struct CurrentValueRow;

// What became of one station's poll: a good reply, a good reply with a sensor giving no
// reading, no good reply within the retries, or no port to ask on.
enum class LogStatus { Ok, Sensor, NoReply, PortLost };

// One row of a present-values log: when the reply came (UTC), the station, one cell per row of
// the present-values reply in the window's order (empty where the reply holds no such row, the
// sensor gave no reading, or there was no reply) and the status.
struct LogRow
{
    QDateTime time;
    int station = 0;
    LogStatus status = LogStatus::NoReply;
    QStringList cells;
};

// A row from the bytes received for an RCV request of `replyLength` bytes. The reply must be
// whole: at least `replyLength` bytes, ",OK," after the command letters and the trailer where
// the length puts it; anything else gives a `no reply` row, so a spoiled reply never yields a
// value. Scaled rows are in engineering units with "." as decimal mark, the run mode and the
// program position as numbers, the state words in hexadecimal ("0x0105"). A present value of
// 65535 is an empty cell and the status `sensor`.
LogRow presentValuesRow(const QDateTime &time, int station, QByteArrayView reply, int replyLength);
// A row with every value cell empty.
LogRow failedRow(const QDateTime &time, int station, LogStatus status);

QString logStatusText(LogStatus status);
// A state word as every output of the program gives it: hexadecimal with its width, "0x0002"
// ("0x88" for a byte), so that its bits keep their places.
QString stateWordText(const CurrentValueRow &row, quint16 value);

// "time,station,T.SV,...,USDW,status"
QString logCsvHeader();
// One CSV line without its line end; the time in ISO 8601 with milliseconds and "Z".
QString logCsvLine(const LogRow &row);
// One JSON object: time, station, status, the scaled rows as numbers, the others as in the CSV,
// empty cells as null.
QByteArray logJson(const LogRow &row);

// The columns of a log file as read back: where each named column is in its header.
struct LogColumns
{
    int time = -1;
    int station = -1;
    int tempSv = -1;
    int tempPv = -1;
    int humiSv = -1;
    int humiPv = -1;
};
// Nothing when the header lacks a column the plot needs.
std::optional<LogColumns> logColumnsFromHeader(QStringView header);
