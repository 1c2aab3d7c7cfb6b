/*
 * Checks three functions that need no window: how many registers a firmware version has, how a raw
 * 16-bit word becomes display text, and how typed text becomes a raw number again. Qt Test runs a
 * test slot once per row of the table built by the slot of the same name ending in _data. The
 * register number selects the scale, and the two conversion tables exercise it in opposite
 * directions.
 */
#include "runparams/RunParamRegisters.h"
#include "DecimalText.h"
#include "RunParamReplies.h"

#include <QTest>

using DecimalText::shown;

class RunParamRegistersTest : public QObject
{
    Q_OBJECT
private slots:
    void count_data();
    void count();
    void realText_data();
    void realText();
    void rawFromEntry_data();
    void rawFromEntry();
};

void RunParamRegistersTest::count_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("count");
    // The smaller count starts strictly above 1.6, so 1.6 itself and the unidentified 0.0 both
    // give 16.
    QTest::newRow("not identified") << 0.0 << 16;
    QTest::newRow("exactly 1.6") << 1.6 << 16;
    QTest::newRow("1.61") << 1.61 << 13;
    QTest::newRow("2.5") << 2.5 << 13;
}

void RunParamRegistersTest::count()
{
    QFETCH(double, firmware);
    QFETCH(int, count);
    QCOMPARE(runParamCount(firmware), count);
}

void RunParamRegistersTest::realText_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");
    // Registers 10 and 12 show raw / 100 - 100, so 12345 gives 123.45 - 100 = 23.45. Registers 11
    // and 13 show raw / 10, so 655 gives 65.5.
    QTest::newRow("temp lowest") << 10.0 << 0 << "-100.00";
    QTest::newRow("temp just below zero") << 10.0 << 9999 << "-0.01";
    QTest::newRow("temp zero") << 10.0 << 10000 << "0.00";
    QTest::newRow("temp 12345") << 10.0 << 12345 << "23.45";
    QTest::newRow("temp highest") << 10.0 << 65535 << "555.35";
    QTest::newRow("target temp") << 12.0 << 12500 << "25.00";
    QTest::newRow("humi zero") << 11.0 << 0 << "0.0";
    QTest::newRow("humi 655") << 11.0 << 655 << "65.5";
    QTest::newRow("target humi highest") << 13.0 << 65535 << "6553.5";
    QTest::newRow("run time hour") << 14.0 << 3 << "3";
    QTest::newRow("plain highest") << 1.0 << 65535 << "65535";
    // Only whole register numbers are scaled.
    QTest::newRow("10.4 is plain") << 10.4 << 12345 << "12345";
    QTest::newRow("12.9 is plain") << 12.9 << 12345 << "12345";
    QTest::newRow("all registers") << 0.0 << 7 << "7";
    QTest::newRow("above the table") << 20.0 << 12345 << "12345";
    QTest::newRow("negative ten") << -10.0 << 12345 << "12345";
}

void RunParamRegistersTest::realText()
{
    QFETCH(double, number);
    QFETCH(int, raw);
    QFETCH(QString, text);
    QCOMPARE(runParamRealText(number, static_cast<quint16>(raw)), shown(text));
}

void RunParamRegistersTest::rawFromEntry_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<qint32>("raw");
    QTest::newRow("temp 25") << 10.0 << "25" << 12500;
    QTest::newRow("target temp 23.45") << 12.0 << "23.45" << 12345;
    QTest::newRow("temp lowest") << 10.0 << "-100" << 0;
    QTest::newRow("temp highest") << 10.0 << "555.35" << 65535;
    // A result outside 0 to 65535 is returned as it is: (-100.01 + 100) * 100 gives -1 and 555.36
    // gives 65536. That lets a caller see that the entry does not fit a register word.
    QTest::newRow("temp below range") << 10.0 << "-100.01" << -1;
    QTest::newRow("temp above range") << 10.0 << "555.36" << 65536;
    QTest::newRow("temp empty reads 0") << 10.0 << "" << 10000;
    QTest::newRow("temp no number reads 0") << 10.0 << "abc" << 10000;
    QTest::newRow("humi 50.5") << 11.0 << "50.5" << 505;
    // Halves go to the even neighbour: 0.25 * 10 = 2.5 becomes 2, and a plain 3.5 becomes 4.
    QTest::newRow("humi half to even") << 11.0 << "0.25" << 2;
    QTest::newRow("humi below range") << 13.0 << "-0.1" << -1;
    QTest::newRow("humi highest") << 13.0 << "6553.5" << 65535;
    QTest::newRow("plain 1") << 1.0 << "1" << 1;
    QTest::newRow("plain leading number") << 1.0 << " 12abc" << 12;
    QTest::newRow("plain half to even") << 1.0 << "2.5" << 2;
    QTest::newRow("plain half up to even") << 1.0 << "3.5" << 4;
    QTest::newRow("10.4 takes no conversion") << 10.4 << "25" << 25;
    // The result stops at the largest qint32. A wrapped number could land between 0 and 65535 and
    // pass for a valid word.
    QTest::newRow("huge entry stays out of range") << 1.0 << "99999999999" << 2147483647;
}

void RunParamRegistersTest::rawFromEntry()
{
    QFETCH(double, number);
    QFETCH(QString, entry);
    QFETCH(qint32, raw);
    QCOMPARE(runParamRawFromEntry(number, entry), raw);
}

QTEST_GUILESS_MAIN(RunParamRegistersTest)
#include "RunParamRegistersTest.moc"
