/*
 * Follows a controller's reply on its way into the log: rcvReply builds the bytes from labels and
 * raw numbers, presentValuesRow decodes them into a row with a status, and logCsvLine or logJson
 * writes that row out. Cells stand in the order of CurrentValueRows and are looked up with
 * currentValueRowIndex. Broken, short and doubled replies show when a row keeps its values and
 * when it loses them all. The program must be started under a locale with a decimal comma, or the
 * first check stops it.
 */
#include "logging/LogRow.h"
#include "CurrentValueRowIndex.h"
#include "RcvReplies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

class LogRowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cells_data();
    void cells();
    void absentReadingIsAnEmptyCellAndSensorStatus_data();
    void absentReadingIsAnEmptyCellAndSensorStatus();
    void shortReplyLeavesTheLaterRowsEmpty();
    void statusBytesAreReadAsTheWindowReadsThem();
    void spoiledReplyGivesNoValue_data();
    void spoiledReplyGivesNoValue();
    void doubledReplyIsTakenUpToItsLength();
    void csvLine();
    void json();
    void headerColumns();
};

namespace {
// The 42 milliseconds show that the fraction is padded to three digits, as ".042".
const QDateTime When = QDateTime(QDate(2026, 12, 25), QTime(17, 30, 5, 42), Qt::UTC);
}

// Qt Test calls this once before the other tests and skips them if it fails. Under a locale with a
// decimal point the tests would pass without showing that the locale is ignored.
void LogRowTest::initTestCase()
{
    // Run under a locale with a decimal comma (CMake sets it): a file's decimal mark is "."
    // whatever the regional settings say.
    QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
}

void LogRowTest::cells_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("cell");
    // The scale depends on the label. T.SV and T.PV are hundredths with an offset of 10000: 9950
    // gives (9950 - 10000) / 100 = -0.50. T.MV and H.MV are hundredths without an offset, H.SV and
    // H.PV tenths. I/S, RY and A/S are four hex digits, USDW two. 65534 is the highest T.PV that
    // is still a number; 65535 means no reading.
    const struct
    {
        const char *label;
        int raw;
        const char *cell;
    } cases[] = {
        {"T.SV", 12500, "25.00"},  {"T.SV", 0, "-100.00"},  {"T.SV", 10000, "0.00"},
        {"T.PV", 65534, "555.34"}, {"T.PV", 9950, "-0.50"}, {"T.MV", 10000, "100.00"},
        {"H.SV", 855, "85.5"},     {"H.PV", 1000, "100.0"}, {"H.MV", 5, "0.05"},
        {"I/S", 261, "0x0105"},    {"RY", 2048, "0x0800"},  {"A/S", 0xabcd, "0xABCD"},
        {"USDW", 128, "0x80"},     {"RM", 0, "0"},          {"RM", 1, "1"},
        {"RTH", 65535, "65535"},   {"RTM", 59, "59"},       {"RPTN", 300, "300"},
        {"RSEG", 99, "99"},        {"RLN", 255, "255"},
    };
    // The raw number is part of the row's name because a label such as T.SV occurs more than once.
    for (const auto &c : cases)
        QTest::addRow("%s %d", c.label, c.raw) << QByteArray(c.label) << c.raw << QString(c.cell);
}

void LogRowTest::cells()
{
    QFETCH(QByteArray, label);
    QFETCH(int, raw);
    QFETCH(QString, cell);
    // 59 is the length of the long reply, given once to build it and once as the length to expect.
    // Values not named in the list are left at 0.
    const LogRow row = presentValuesRow(When, 3, rcvReply(3, 59, {{label.constData(), raw}}), 59);
    QCOMPARE(row.status, LogStatus::Ok);
    QCOMPARE(row.cells.size(), qsizetype(CurrentValueRows.size()));
    QCOMPARE(row.cells[currentValueRowIndex(label.constData())], cell);
}

// The two labels change places, so each measured value is absent once while the other must still
// come through.
void LogRowTest::absentReadingIsAnEmptyCellAndSensorStatus_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("other");
    QTest::newRow("T.PV") << QByteArray("T.PV") << QByteArray("H.PV");
    QTest::newRow("H.PV") << QByteArray("H.PV") << QByteArray("T.PV");
}

void LogRowTest::absentReadingIsAnEmptyCellAndSensorStatus()
{
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, other);
    // 65535 in either measured value means there is no reading. The cell stays empty and the row
    // is marked, but the other value is kept: 500 is 50.0 as H.PV and -95.00 as T.PV.
    const LogRow row = presentValuesRow(
        When, 1, rcvReply(1, 59, {{label.constData(), 65535}, {other.constData(), 500}}), 59);
    QCOMPARE(row.status, LogStatus::Sensor);
    QVERIFY(row.cells[currentValueRowIndex(label.constData())].isEmpty());
    QVERIFY(!row.cells[currentValueRowIndex(other.constData())].isEmpty());
    QVERIFY(logCsvLine(row).endsWith(QLatin1String(",sensor")));
    // A set value of 65535 is a number like any other.
    const LogRow setValue = presentValuesRow(When, 1, rcvReply(1, 59, {{"H.SV", 65535}}), 59);
    QCOMPARE(setValue.status, LogStatus::Ok);
    QCOMPARE(setValue.cells[currentValueRowIndex("H.SV")], QStringLiteral("6553.5"));
}

void LogRowTest::shortReplyLeavesTheLaterRowsEmpty()
{
    // Here 49 bytes are expected as well as received, so the reply is whole and the status stays
    // Ok. The values that only the long reply carries get empty cells, not zeros.
    const LogRow row =
        presentValuesRow(When, 1, rcvReply(1, 49, {{"SFTM", 7}, {"T.PV", 12000}}), 49);
    QCOMPARE(row.status, LogStatus::Ok);
    QCOMPARE(row.cells[currentValueRowIndex("SFTM")], QStringLiteral("7"));
    QCOMPARE(row.cells[currentValueRowIndex("T.PV")], QStringLiteral("20.00"));
    for (const char *label : {"RPTN", "RSEG", "RPRC", "RPRN", "RLC", "RLN", "USDW"})
        QVERIFY2(row.cells[currentValueRowIndex(label)].isEmpty(), label);
}

void LogRowTest::spoiledReplyGivesNoValue_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("length");
    const QByteArray good = rcvReply(1, 59, {{"T.PV", 12000}});
    QTest::newRow("one byte short") << good.chopped(1) << 59;
    // The first 11 bytes end with the status bytes 7 to 10, so not one value is left.
    QTest::newRow("header only") << good.left(11) << 59;
    QTest::newRow("empty") << QByteArray() << 59;
    QByteArray trailer = good;
    // Third byte from the end of the 59. `trailer` is a copy, so `good` is still intact for the
    // last row of the table.
    trailer[56] = 'x';
    QTest::newRow("no ETX") << trailer << 59;
    // A 49-byte reply read as a long one is short; a long one read as short has no trailer.
    QTest::newRow("short reply, long expected") << rcvReply(1, 49, {}) << 59;
    QTest::newRow("long reply, short expected") << good << 49;
}

void LogRowTest::spoiledReplyGivesNoValue()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, length);
    const LogRow row = presentValuesRow(When, 1, reply, length);
    QCOMPARE(row.status, LogStatus::NoReply);
    for (const QString &cell : row.cells)
        QVERIFY(cell.isEmpty());
    // The loop above would also pass on a row without cells. This check makes sure that a failed
    // row keeps its full number of columns.
    QCOMPARE(row.cells.size(), qsizetype(CurrentValueRows.size()));
}

// The present-values window and `read rcv` read no part of bytes 7 to 10; a whole reply is a
// row whatever they hold.
void LogRowTest::statusBytesAreReadAsTheWindowReadsThem()
{
    QByteArray reply = rcvReply(1, 59, {{"T.PV", 12000}});
    // Four bytes replace four, so the length and the place of every later byte stay the same.
    reply.replace(7, 4, ",NG,");
    const LogRow row = presentValuesRow(When, 1, reply, 59);
    QCOMPARE(row.status, LogStatus::Ok);
    QCOMPARE(row.cells[currentValueRowIndex("T.PV")], QStringLiteral("20.00"));
}

// Bytes beyond the expected length are ignored as long as the trailer stands where that length
// puts it. That is the difference from the long reply read as a short one, which has other bytes
// at that place and is refused.
void LogRowTest::doubledReplyIsTakenUpToItsLength()
{
    const QByteArray once = rcvReply(1, 59, {{"T.PV", 12000}});
    const LogRow row = presentValuesRow(When, 1, once + once, 59);
    QCOMPARE(row.status, LogStatus::Ok);
    QCOMPARE(row.cells[currentValueRowIndex("T.PV")], QStringLiteral("20.00"));
}

void LogRowTest::csvLine()
{
    const LogRow row = presentValuesRow(
        When, 12, rcvReply(12, 59, {{"T.SV", 12500}, {"T.PV", 65535}, {"H.SV", 500}}), 59);
    const QString line = logCsvLine(row);
    // T.PV is absent and leaves nothing between its commas, while T.MV was not given and reads
    // 0.00.
    QVERIFY2(line.startsWith(QLatin1String("2026-12-25T17:30:05.042Z,12,25.00,,0.00,50.0,")),
             qPrintable(line));
    QCOMPARE(line.count(u','), logCsvHeader().count(u','));
    // One comma for each value opens an empty cell, and one more comes before the status, so a
    // failed row lines up with the header too.
    QCOMPARE(logCsvLine(failedRow(When, 4, LogStatus::PortLost)),
             QStringLiteral("2026-12-25T17:30:05.042Z,4") +
                 QString(qsizetype(CurrentValueRows.size()), u',') + QStringLiteral(",port lost"));
    // A time from a zone other than UTC is written in UTC.
    const LogRow local = failedRow(When.toOffsetFromUtc(3600), 1, LogStatus::NoReply);
    QVERIFY(logCsvLine(local).startsWith(QLatin1String("2026-12-25T17:30:05.042Z,1,")));
}

void LogRowTest::json()
{
    // A null in the JSON can come about in two ways, both covered here: H.PV has no reading, and
    // RPTN lies beyond the end of the short reply. Hex values are strings, the others numbers.
    const LogRow row = presentValuesRow(
        When, 2, rcvReply(2, 49, {{"T.SV", 12500}, {"H.PV", 65535}, {"I/S", 261}}), 49);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(logJson(row), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value("time").toString(), QStringLiteral("2026-12-25T17:30:05.042Z"));
    QCOMPARE(object.value("station").toInt(), 2);
    QCOMPARE(object.value("status").toString(), QStringLiteral("sensor"));
    QCOMPARE(object.value("T.SV").toDouble(), 25.0);
    QVERIFY(object.value("H.PV").isNull());
    QCOMPARE(object.value("I/S").toString(), QStringLiteral("0x0105"));
    QVERIFY(object.value("RPTN").isNull());
    // Every value has its key even when it is null; the three others are time, station and status.
    QCOMPARE(object.size(), qsizetype(CurrentValueRows.size()) + 3);
}

void LogRowTest::headerColumns()
{
    const QString header = logCsvHeader();
    QVERIFY(header.startsWith(QLatin1String("time,station,T.SV,T.PV,T.MV,H.SV,H.PV,H.MV,I/S,")));
    QVERIFY(header.endsWith(QLatin1String(",USDW,status")));
    const std::optional<LogColumns> columns = logColumnsFromHeader(header);
    QVERIFY(columns);
    QCOMPARE(columns->time, 0);
    QCOMPARE(columns->station, 1);
    // Positions count from 0: T.PV comes after time, station and T.SV, and H.PV three columns
    // further on.
    QCOMPARE(columns->tempPv, 3);
    QCOMPARE(columns->humiPv, 6);
    // The first header has three of the four columns looked up but no H.PV, the second none of
    // them. Either way there is no result rather than a partial one.
    QVERIFY(!logColumnsFromHeader(u"time,station,T.SV,T.PV,H.SV"));
    QVERIFY(!logColumnsFromHeader(u"register,raw,value"));
}

QTEST_GUILESS_MAIN(LogRowTest)
#include "LogRowTest.moc"
