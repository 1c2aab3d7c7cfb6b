/*
 * Checks the reading of numbers from text, the rounding of doubles to whole numbers and 32-bit
 * integers, and the writing of doubles with fixed decimals. The rows gather at the edges: text
 * that stops being a number, ties, values out of range and results that round to zero. Only the
 * formatting check depends on its surroundings, through the system locale and one environment
 * variable.
 */
#include "link/NumberText.h"

#include <QLocale>
#include <QTest>

#include <limits>

class NumberTextTest : public QObject
{
    Q_OBJECT
private slots:
    void readNumber_data();
    void readNumber();
    void roundHalfEven_data();
    void roundHalfEven();
    void roundToInt32Saturates();
    void formatFixed_data();
    void formatFixed();
};

void NumberTextTest::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("12abc") << "12abc" << 12.0;
    QTest::newRow("abc") << "abc" << 0.0;
    // Blanks are skipped even between digits, so "1 2" reads as 12, whereas a character that
    // cannot continue the number ends it.
    QTest::newRow("blanks within") << " 1 2" << 12.0;
    QTest::newRow("tab and line feed") << "\t\n7" << 7.0;
    QTest::newRow("-3.5") << "-3.5" << -3.5;
    QTest::newRow("1.2.3") << "1.2.3" << 1.2;
    QTest::newRow("sign then blank") << "- 4" << -4.0;
    QTest::newRow("plus") << "+8" << 8.0;
    QTest::newRow("leading point") << ".25" << 0.25;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("second sign stops") << "5-3" << 5.0;
    QTest::newRow("comma stops") << "2,5" << 2.0;
    QTest::newRow("exponent is not read") << "1e5" << 1.0;
    QTest::newRow("carriage return is not a blank") << "\r5" << 0.0;
    QTest::newRow("fraction kept") << "10.4" << 10.4;
    // Doubles end near 1.8 * 10^308, so 400 nines become infinity; the 10^-401 of the next row is
    // below the smallest double and becomes 0.
    QTest::newRow("too many digits")
        << QString(400, u'9') << std::numeric_limits<double>::infinity();
    QTest::newRow("too small") << "0." + QString(400, u'0') + "1" << 0.0;
}

void NumberTextTest::readNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(::readNumber(text), value);
}

void NumberTextTest::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    // Ties go to the even neighbour, 2.5 to 2 but 3.5 to 4, and likewise below zero.
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("-3.5") << -3.5 << -4.0;
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("2.4999") << 2.4999 << 2.0;
    QTest::newRow("2.5001") << 2.5001 << 3.0;
    QTest::newRow("-0.6") << -0.6 << -1.0;
    QTest::newRow("12500") << 12500.0 << 12500.0;
}

void NumberTextTest::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(::roundHalfEven(value), rounded);
}

void NumberTextTest::roundToInt32Saturates()
{
    // Casting a double outside the int32 range is undefined in C++, so the limits must be applied
    // before any cast.
    QCOMPARE(roundToInt32(1e12), std::numeric_limits<std::int32_t>::max());
    QCOMPARE(roundToInt32(-1e12), std::numeric_limits<std::int32_t>::min());
    QCOMPARE(roundToInt32(std::numeric_limits<double>::infinity()),
             std::numeric_limits<std::int32_t>::max());
    // NaN compares false with both limits, so a range check alone would not catch it.
    QCOMPARE(roundToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    QCOMPARE(roundToInt32(-0.5), 0);
    QCOMPARE(roundToInt32(65535.4), 65535);
}

void NumberTextTest::formatFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("-100.00") << 0 / 100.0 - 100 << 2 << "-100.00";
    QTest::newRow("-0.01") << 9999 / 100.0 - 100 << 2 << "-0.01";
    QTest::newRow("0.00") << 10000 / 100.0 - 100 << 2 << "0.00";
    QTest::newRow("555.35") << 65535 / 100.0 - 100 << 2 << "555.35";
    QTest::newRow("6553.5") << 65535 / 10.0 << 1 << "6553.5";
    QTest::newRow("leading zero") << 0.5 << 1 << "0.5";
    QTest::newRow("-76.60") << -76.6 << 2 << "-76.60";
    QTest::newRow("no grouping") << 123456.0 << 2 << "123456.00";
    QTest::newRow("whole") << -3000.0 << 0 << "-3000";
    // Rounded to two decimals this is a negative zero, whose sign must not show as "-0.00".
    QTest::newRow("rounds to zero unsigned") << -0.001 << 2 << "0.00";
}

void NumberTextTest::formatFixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    // The decimal mark follows the regional settings; the test runs once under a comma locale.
    const QString expectedMark = qEnvironmentVariable("VQ742_EXPECT_DECIMAL_MARK", ".");
    // Comes first so that a run under an unexpected locale fails on the mark itself.
    QCOMPARE(QLocale::system().decimalPoint(), expectedMark);
    // The rows are written with a point: "-0.01" becomes "-0,01" under a comma locale, while
    // "-3000" has nothing to replace.
    QCOMPARE(::formatFixed(value, decimals), QString(text).replace(u'.', expectedMark));
}

QTEST_GUILESS_MAIN(NumberTextTest)
#include "NumberTextTest.moc"
