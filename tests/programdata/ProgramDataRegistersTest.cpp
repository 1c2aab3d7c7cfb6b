/*
 * Checks the pattern and segment register tables, the conversion between raw words and real values
 * in both directions, and the pattern limit by firmware. The expected labels and conversions are
 * generated here from rules, a second source that shows up a slip in any single table entry. A raw
 * word is shown as raw / divisor + shift, and an entry is turned back with (value - shift) *
 * divisor. Register numbers outside a table are expected to convert as plain numbers.
 */
#include "link/FirmwareGates.h"
#include "programdata/PatternRegisters.h"
#include "programdata/SegmentRegisters.h"

#include <QLocale>
#include <QTest>

namespace {

// The label the pattern table's rule gives register n: nine named registers, then twenty
// start / end / repeat groups, then four alarm groups, each group numbered with two digits.
QString patternLabelByRule(int n)
{
    static const char *const named[] = {"Size",
                                        "Wait Temp",
                                        "Wait Humi",
                                        "Wait Hour/Min",
                                        "ReptNo",
                                        "LinkPtn",
                                        "StartRunMode(S.SV/S.PV)",
                                        "TempSSV",
                                        "HumiSSV"};
    static const char *const segmentGroup[] = {"Start SEG", "End SEG", "Repeat Count"};
    static const char *const alarmGroup[] = {"Alarm Type/Code", "AlarmSV", "AlarmHys"};
    // Numbers start at 1; 0 would index before the array.
    if (n <= 9)
        return QString::fromLatin1(named[n - 1]);
    // Registers 10 to 69 form the twenty segment groups and 70 to 81 the four alarm groups. The
    // group is the quotient by 3 and the word is the remainder: 69 gives 59 / 3 + 1 = 20 and
    // remainder 2, so "Repeat Count[20]"; 79 gives "Alarm Type/Code[04]".
    const bool alarm = n >= 70;
    const int first = alarm ? 70 : 10;
    const int group = (n - first) / 3 + 1;
    const char *const *words = alarm ? alarmGroup : segmentGroup;
    const char *word = words[(n - first) % 3];
    return QStringLiteral("%1[%2]").arg(QString::fromLatin1(word)).arg(group, 2, 10, QChar(u'0'));
}

// The pattern conversions by register number: divisor, shift, decimals.
RegisterConversion patternConversionByRule(int n)
{
    switch (n) {
    case 2:
    case 3:
    case 9:
    case 72:
    case 75:
    case 78:
    case 81:
        return {10, 0, 1};
    // Raw 0 stands for -100.0 and raw 1000 for 0.0, which lets an unsigned word carry negative
    // values.
    case 8:
        return {10, -100, 1};
    case 71:
    case 74:
    case 77:
    case 80:
        // The range runs from -300.00 at raw 0 to 65535 / 100 - 300 = 355.35.
        return {100, -300, 2};
    default:
        return {1, 0, 0};
    }
}

// Five named registers, then eight time-signal groups.
QString segmentLabelByRule(int n)
{
    static const char *const named[] = {"TempSV", "HumiSV", "Wait/Alarm", "SEG(Hour/Min)",
                                        "RESERVED"};
    static const char *const suffix[] = {" RMODE", " DTIME(Hour/Min)", " OTIME(Hour/Min)"};
    if (n <= 5)
        return QString::fromLatin1(named[n - 1]);
    // Unlike the pattern groups, the number has no leading zero: register 29 gives 23 / 3 + 1 = 8
    // and remainder 2, so "TS8 OTIME(Hour/Min)".
    return QStringLiteral("TS%1%2")
        .arg((n - 6) / 3 + 1)
        .arg(QString::fromLatin1(suffix[(n - 6) % 3]));
}

RegisterConversion segmentConversionByRule(int n)
{
    switch (n) {
    case 1:
        // Twice the decimals of pattern register 8's one, with the same shift: raw 12500 is 25.00.
        return {100, -100, 2};
    case 2:
        return {10, 0, 1};
    default:
        return {1, 0, 0};
    }
}

// A text written with "." as it is shown under the system's decimal mark.
QString shown(QString text)
{
    // Lets the rows hold "25.5" and still match "25,5" on a system with a decimal comma.
    return text.replace(u'.', QLocale::system().decimalPoint());
}

} // namespace

class ProgramDataRegistersTest : public QObject
{
    Q_OBJECT
private slots:
    void tables_data();
    void tables();
    void realText_data();
    void realText();
    void rawFromEntry_data();
    void rawFromEntry();
    void maxPatternNo_data();
    void maxPatternNo();
};

void ProgramDataRegistersTest::tables_data()
{
    QTest::addColumn<bool>("segment");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("divisor");
    QTest::addColumn<double>("shift");
    QTest::addColumn<int>("decimals");
    // Covers every register, so a row fails by number when its table entry is wrong.
    for (int n = 1; n <= 81; ++n) {
        const RegisterConversion c = patternConversionByRule(n);
        QTest::addRow("pattern %d", n)
            << false << n << patternLabelByRule(n) << c.divisor << c.shift << c.decimals;
    }
    for (int n = 1; n <= 29; ++n) {
        const RegisterConversion c = segmentConversionByRule(n);
        QTest::addRow("segment %d", n)
            << true << n << segmentLabelByRule(n) << c.divisor << c.shift << c.decimals;
    }
}

void ProgramDataRegistersTest::tables()
{
    QFETCH(bool, segment);
    QFETCH(int, number);
    QFETCH(QString, label);
    QFETCH(double, divisor);
    QFETCH(double, shift);
    QFETCH(int, decimals);
    // The tables are indexed by number - 1, so their entries must stay in register order without
    // gaps. Comparing the stored number catches an entry that was moved or left out.
    const int entryNumber =
        segment ? SegmentRegisterTable[number - 1].number : PatternRegisterTable[number - 1].number;
    const char *entryLabel =
        segment ? SegmentRegisterTable[number - 1].label : PatternRegisterTable[number - 1].label;
    const RegisterConversion conversion =
        segment ? segmentConversion(number) : patternConversion(number);
    QCOMPARE(entryNumber, number);
    QCOMPARE(QString::fromLatin1(entryLabel), label);
    QCOMPARE(conversion.divisor, divisor);
    QCOMPARE(conversion.shift, shift);
    QCOMPARE(conversion.decimals, decimals);
}

void ProgramDataRegistersTest::realText_data()
{
    QTest::addColumn<bool>("segment");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("pattern size") << false << 1 << 7 << "7";
    // Zero must appear without a minus sign, although it comes from 100 - 100.
    QTest::newRow("start temp zero") << false << 8 << 1000 << "0.0";
    QTest::newRow("start temp lowest") << false << 8 << 0 << "-100.0";
    // 999 / 10 - 100 = -0.1, the first step below zero.
    QTest::newRow("start temp just below zero") << false << 8 << 999 << "-0.1";
    QTest::newRow("wait temp 255") << false << 2 << 255 << "25.5";
    QTest::newRow("start humi highest") << false << 9 << 65535 << "6553.5";
    QTest::newRow("alarm sv highest") << false << 71 << 65535 << "355.35";
    QTest::newRow("alarm sv zero") << false << 80 << 30000 << "0.00";
    QTest::newRow("alarm sv lowest") << false << 74 << 0 << "-300.00";
    QTest::newRow("alarm hys 4") << false << 81 << 15 << "1.5";
    QTest::newRow("alarm code plain") << false << 79 << 65535 << "65535";
    QTest::newRow("repeat count plain") << false << 69 << 3 << "3";
    QTest::newRow("pattern all") << false << 0 << 1000 << "1000";
    QTest::newRow("pattern above") << false << 82 << 1000 << "1000";
    // A negative number must not be taken for register 8, which would show 0.0 here.
    QTest::newRow("pattern negative") << false << -8 << 1000 << "1000";
    QTest::newRow("temp sv lowest") << true << 1 << 0 << "-100.00";
    QTest::newRow("temp sv 25") << true << 1 << 12500 << "25.00";
    QTest::newRow("temp sv highest") << true << 1 << 65535 << "555.35";
    QTest::newRow("humi sv 655") << true << 2 << 655 << "65.5";
    QTest::newRow("seg time plain") << true << 4 << 1230 << "1230";
    QTest::newRow("ts8 otime plain") << true << 29 << 65535 << "65535";
    QTest::newRow("segment all") << true << 0 << 12500 << "12500";
    QTest::newRow("segment above") << true << 30 << 12500 << "12500";
}

void ProgramDataRegistersTest::realText()
{
    QFETCH(bool, segment);
    QFETCH(int, number);
    QFETCH(int, raw);
    QFETCH(QString, text);
    // The rows store int; their raw values stay within 0 to 65535, so the cast loses nothing.
    const auto word = static_cast<quint16>(raw);
    QCOMPARE(segment ? segmentRealText(number, word) : patternRealText(number, word), shown(text));
}

void ProgramDataRegistersTest::rawFromEntry_data()
{
    QTest::addColumn<bool>("segment");
    QTest::addColumn<int>("number");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint32>("raw");
    // (25 + 100) * 10 = 1250.
    QTest::newRow("start temp 25") << false << 8 << 25.0 << 1250;
    QTest::newRow("start temp empty") << false << 8 << 0.0 << 1000;
    QTest::newRow("alarm sv 0") << false << 71 << 0.0 << 30000;
    QTest::newRow("alarm sv 25.5") << false << 71 << 25.5 << 32550;
    // (355.35 + 300) * 100 is the largest word. Rounding absorbs the small binary error in 355.35,
    // where truncation could lose one.
    QTest::newRow("alarm sv highest") << false << 77 << 355.35 << 65535;
    // 0.25 * 10 = 2.5, a tie, which goes to the even neighbour 2 and not up to 3.
    QTest::newRow("wait temp half to even") << false << 2 << 0.25 << 2;
    QTest::newRow("alarm hys 1.5") << false << 78 << 1.5 << 15;
    QTest::newRow("plain half to even") << false << 1 << 2.5 << 2;
    QTest::newRow("plain half up to even") << false << 5 << 3.5 << 4;
    // The tie at 25.5 goes up this time because 26 is the even neighbour.
    QTest::newRow("pattern above is plain") << false << 82 << 25.5 << 26;
    // Out of the word range: returned as they are, for the window to refuse.
    QTest::newRow("wait temp negative") << false << 2 << -5.0 << -50;
    // (-301 + 300) * 100 = -100; the sign is kept so that the caller can tell the entry was too
    // low.
    QTest::newRow("alarm sv below") << false << 71 << -301.0 << -100;
    QTest::newRow("size above") << false << 1 << 70000.0 << 70000;
    // The result stops at the largest 32-bit value. Wrapping could land inside the word range and
    // pass as a valid entry.
    QTest::newRow("huge stays out of range") << false << 1 << 1e12 << 2147483647;
    QTest::newRow("temp sv 25") << true << 1 << 25.0 << 12500;
    QTest::newRow("temp sv empty") << true << 1 << 0.0 << 10000;
    QTest::newRow("humi sv 65.5") << true << 2 << 65.5 << 655;
    QTest::newRow("humi sv empty") << true << 2 << 0.0 << 0;
    QTest::newRow("seg time 130") << true << 4 << 130.0 << 130;
    QTest::newRow("temp sv below") << true << 1 << -101.0 << -100;
    QTest::newRow("wait alarm negative") << true << 3 << -1.0 << -1;
    QTest::newRow("segment above is plain") << true << 30 << 25.0 << 25;
}

void ProgramDataRegistersTest::rawFromEntry()
{
    QFETCH(bool, segment);
    QFETCH(int, number);
    QFETCH(double, value);
    QFETCH(qint32, raw);
    QCOMPARE(segment ? segmentRawFromEntry(number, value) : patternRawFromEntry(number, value),
             raw);
}

void ProgramDataRegistersTest::maxPatternNo_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("limit");
    // Firmware 0.0 means that no version is known, and it gets the wider limit.
    QTest::newRow("not identified") << 0.0 << 300;
    QTest::newRow("2.19") << 2.19 << 300;
    // The lower limit starts at 2.2 itself, so the comparison must include the boundary.
    QTest::newRow("exactly 2.2") << 2.2 << 100;
    QTest::newRow("2.5") << 2.5 << 100;
}

void ProgramDataRegistersTest::maxPatternNo()
{
    QFETCH(double, firmware);
    QFETCH(int, limit);
    // The leading :: is needed because the test slot has the same name and would hide the
    // function.
    QCOMPARE(::maxPatternNo(firmware), limit);
}

QTEST_GUILESS_MAIN(ProgramDataRegistersTest)
#include "ProgramDataRegistersTest.moc"
