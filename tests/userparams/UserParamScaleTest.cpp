/*
 * Checks how a raw 16-bit register word becomes a displayed value and back again, and which scale
 * a firmware version and register number select. Two hand-written register lists, one per register
 * map, are parsed into a number-to-scale map and compared with userParamScale(). Fixed rows then
 * check the range text, the displayed text and the raw value of chosen registers, and a last test
 * sends raw values through display and back for both maps. The tests share no state: each takes
 * its rows from the function of the same name ending in _data, which Qt Test calls first.
 */
#include "userparams/UserParamScale.h"
#include "UserParamTexts.h"

#include "link/NumberText.h"

#include <QMap>
#include <QTest>

using UserParamTexts::shown;

// Lets the enum be a column type in memberRanges_data() and be fetched by QFETCH. It has to stand
// at global scope, before its first use.
Q_DECLARE_METATYPE(UserParamScale)

namespace {
// The register lists of both maps as the controller's documentation gives them, read as text
// so that a slip in the program's range tables shows against them.
struct MemberList
{
    UserParamScale scale;
    // Comma-separated numbers and "a-b" ranges with both ends included, so "26-29" means four
    // registers. The hyphen only separates, so a negative number cannot be written.
    const char *registers;
};

// Together the lists hold each number from 1 to 512 exactly once. Plain registers are written out
// too, although Plain is also the fallback, so that a number left out by mistake shows up in the
// count. Neighbouring literals join into one string, so the comma ending a line is part of the
// list.
const MemberList CurrentLists[] = {
    {UserParamScale::Div100Minus100,
     "2, 26-29, 32-33, 48-49, 54-55, 70-71, 78-79, 81, 97, 211-215, 218-222, 225-229, 232-236, "
     "239-243, 246-250, 253-257, 260-267, 270-272, 275-277, 280-282, 285-287, 502-505"},
    {UserParamScale::Div10,
     "4-5, 94-95, 108, 112, 116, 120, 160, 166, 302-305, 307-309, 311-313, 315-317, 319-321, "
     "323-325, 327-329, 331-333, 335-337, 339-341, 343-345, 347-349, 351-353, 355-357, 359-361, "
     "363-365, 367-369, 371-373, 375-377, 379-381, 383-385, 387-389, 391-393, 395-397, 399-401, "
     "403-405, 407-409, 411-413, 415-417, 419-421, 423-425, 427-429, 431-433"},
    {UserParamScale::Div100,
     "30-31, 50-53, 268-269, 273-274, 278-279, 283-284, 288-289, 296-297, 306, 310, 314, 318, "
     "322, 326, 330, 334, 338, 342, 346, 350, 354, 358, 362, 366, 370, 374, 378, 382, 386, 390, "
     "394, 398, 402, 406, 410, 414, 418, 422, 426, 430, 434-497"},
    {UserParamScale::Div10Minus200, "34-45, 56-67, 82-87, 98-103"},
    {UserParamScale::Div100Minus5, "75-76, 91-92"},
    {UserParamScale::Div100Minus300, "107, 111, 115, 119"},
    {UserParamScale::Div10Minus3000, "156"},
    {UserParamScale::Div10Minus1000, "162, 298-301"},
    {UserParamScale::Plain,
     "1, 3, 6-25, 46-47, 68-69, 72-74, 77, 80, 88-90, 93, 96, 104-106, 109-110, 113-114, "
     "117-118, 121-155, 157-159, 161, 163-165, 167-210, 216-217, 223-224, 230-231, 237-238, "
     "244-245, 251-252, 258-259, 290-295, 498-501, 506-512"},
};

// Holds 1 to 492. The same number can mean another scale than in CurrentLists: 133 is Minus3000
// here and Plain there, 470 is Div10Minus200 here and Div100 there. Minus3000 occurs only in this
// map, Div10Minus3000 only in the current one.
const MemberList EarlierLists[] = {
    {UserParamScale::Div100Minus100,
     "2, 26-29, 34-35, 39-40, 47-48, 52-53, 69-70, 83-86, 185-189, 192-196, 199-203, 206-210, "
     "213-217, 220-224, 227-231, 234-238, 249, 251"},
    {UserParamScale::Div10,
     "4-5, 72-73, 91, 95, 99, 103, 243-246, 266-268, 270-272, 274-276, 278-280, 282-284, "
     "286-288, 290-292, 294-296, 298-300, 302-304, 306-308, 310-312, 314-316, 318-320, 322-324, "
     "326-328, 330-332, 334-336, 338-340, 342-344, 346-348, 350-352, 354-356, 358-360, 362-364, "
     "366-368, 370-372, 374-376, 378-380, 382-384, 386-388, 390-392"},
    {UserParamScale::Div100,
     "30-31, 41-44, 60, 67, 265, 269, 273, 277, 281, 285, 289, 293, 297, 301, 305, 309, 313, "
     "317, 321, 325, 329, 333, 337, 341, 345, 349, 353, 357, 361, 365, 369, 373, 377, 381, 385, "
     "389, 393-456"},
    {UserParamScale::Div100Minus5, "57-58, 64-65"},
    {UserParamScale::Div100Minus300, "90, 94, 98, 102"},
    {UserParamScale::Minus3000, "133"},
    {UserParamScale::Div10Minus1000, "139, 239-242"},
    {UserParamScale::Div10Minus200, "457-492"},
    {UserParamScale::Plain,
     "1, 3, 6-25, 32-33, 36-38, 45-46, 49-51, 54-56, 59, 61-63, 66, 68, 71, 74-82, 87-89, "
     "92-93, 96-97, 100-101, 104-132, 134-138, 140-184, 190-191, 197-198, 204-205, 211-212, "
     "218-219, 225-226, 232-233, 247-248, 250, 252-264"},
};

// Register number to member; a register listed twice makes the lists themselves wrong.
template <std::size_t N>
QMap<int, UserParamScale> parseLists(const MemberList (&lists)[N], QStringList &duplicates)
{
    QMap<int, UserParamScale> map;
    for (const MemberList &list : lists) {
        for (const QString &item : QString::fromLatin1(list.registers).split(u',')) {
            // A single number yields a list of one, so first and last are the same element and
            // "156" runs from 156 to 156.
            const QStringList ends = item.trimmed().split(u'-');
            // toInt() gives 0 for text that is no number. A mistyped item would thus usually enter
            // register 0 or a wrong range, which the checks on duplicates, size and first key are
            // there to catch.
            const int first = ends.first().toInt();
            const int last = ends.last().toInt();
            for (int r = first; r <= last; ++r) {
                if (map.contains(r))
                    duplicates << QString::number(r);
                // insert() replaces an earlier entry silently, hence the check just before it.
                map.insert(r, list.scale);
            }
        }
    }
    return map;
}
} // namespace

// Qt Test runs the private slots as tests, in the order declared here. A slot ending in _data is
// not a test itself but fills the table for its namesake, so the two names must stay in step.
class UserParamScaleTest : public QObject
{
    Q_OBJECT
private slots:
    void everyRegisterOfBothMaps_data();
    void everyRegisterOfBothMaps();
    void memberRanges_data();
    void memberRanges();
    void realText_data();
    void realText();
    void rawFromValue_data();
    void rawFromValue();
    void writeUndoesDisplay_data();
    void writeUndoesDisplay();
};

void UserParamScaleTest::everyRegisterOfBothMaps_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<bool>("current");
    QTest::addColumn<int>("count");
    QTest::newRow("current map at 2.2") << 2.2 << true << 512;
    QTest::newRow("current map at 3.0") << 3.0 << true << 512;
    // 2.19 and 2.2 stand on either side of the change of map. Firmware 0 also gets the earlier
    // map.
    QTest::newRow("earlier map at 2.19") << 2.19 << false << 492;
    QTest::newRow("earlier map at 1.81") << 1.81 << false << 492;
    QTest::newRow("earlier map at 0") << 0.0 << false << 492;
}

void UserParamScaleTest::everyRegisterOfBothMaps()
{
    QFETCH(double, firmware);
    QFETCH(bool, current);
    QFETCH(int, count);
    QStringList duplicates;
    const QMap<int, UserParamScale> expected =
        current ? parseLists(CurrentLists, duplicates) : parseLists(EarlierLists, duplicates);
    QVERIFY2(duplicates.isEmpty(), qPrintable(duplicates.join(QStringLiteral(", "))));
    // With no duplicates, count entries, first key 1 and last key count, the lists can have no
    // gap: 512 different numbers between 1 and 512 must be all of them.
    QCOMPARE(expected.size(), count);
    QCOMPARE(expected.firstKey(), 1);
    QCOMPARE(expected.lastKey(), count);

    // Numbers outside 1..count are asked for when a reply arrives under an edited register box.
    QStringList wrong;
    for (int r = -2; r <= 520; ++r) {
        // Numbers in neither list fall back to Plain. For the earlier map that covers 493 to 520
        // as well as -2 to 0.
        const UserParamScale want = expected.value(r, UserParamScale::Plain);
        const UserParamScale got = userParamScale(firmware, r);
        if (got != want) {
            wrong << QStringLiteral("%1: %2 instead of %3")
                         .arg(r)
                         .arg(static_cast<int>(got))
                         .arg(static_cast<int>(want));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// Each range is raw 0 and raw 65535 put through the scale. For Div100Minus100 that is 0 / 100 -
// 100 = -100.00 and 65535 / 100 - 100 = 555.35.
void UserParamScaleTest::memberRanges_data()
{
    QTest::addColumn<UserParamScale>("scale");
    QTest::addColumn<QString>("range");
    QTest::newRow("Plain") << UserParamScale::Plain << "0 ~ 65535";
    QTest::newRow("Div100") << UserParamScale::Div100 << "0.00 ~ 655.35";
    QTest::newRow("Div10") << UserParamScale::Div10 << "0.0 ~ 6553.5";
    QTest::newRow("Div100Minus100") << UserParamScale::Div100Minus100 << "-100.00 ~ 555.35";
    // Two decimals although the divisor is 10, unlike the other Div10 scales: 65535 / 10 - 200 =
    // 6353.50.
    QTest::newRow("Div10Minus200") << UserParamScale::Div10Minus200 << "-200.00 ~ 6353.50";
    QTest::newRow("Div100Minus5") << UserParamScale::Div100Minus5 << "-5.00 ~ 650.35";
    QTest::newRow("Div100Minus300") << UserParamScale::Div100Minus300 << "-300.00 ~ 355.35";
    QTest::newRow("Div10Minus1000") << UserParamScale::Div10Minus1000 << "-1000.0 ~ 5553.5";
    QTest::newRow("Div10Minus3000") << UserParamScale::Div10Minus3000 << "-3000.0 ~ 3553.5";
    QTest::newRow("Minus3000") << UserParamScale::Minus3000 << "-3000 ~ 62535";
}

void UserParamScaleTest::memberRanges()
{
    QFETCH(UserParamScale, scale);
    QFETCH(QString, range);
    QCOMPARE(userParamConversion(scale).rangeText(), shown(range));
}

void UserParamScaleTest::realText_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("current 2 raw 0") << 2.2 << 2 << 0 << "-100.00";
    QTest::newRow("current 2 raw 65535") << 2.2 << 2 << 65535 << "555.35";
    // 2005 / 10 - 200 = 0.5, shown as "0.50".
    QTest::newRow("current 34 raw 2005, two decimals") << 2.2 << 34 << 2005 << "0.50";
    QTest::newRow("current 34 raw 0") << 2.2 << 34 << 0 << "-200.00";
    QTest::newRow("current 156 raw 30000") << 2.2 << 156 << 30000 << "0.0";
    QTest::newRow("current 156 raw 0") << 2.2 << 156 << 0 << "-3000.0";
    QTest::newRow("earlier 133 raw 3000") << 2.19 << 133 << 3000 << "0";
    QTest::newRow("earlier 133 raw 0") << 0.0 << 133 << 0 << "-3000";
    QTest::newRow("current 133 is plain") << 2.2 << 133 << 3000 << "3000";
    QTest::newRow("current 510 unlisted") << 2.2 << 510 << 77 << "77";
    // This row and the next give the same register and word to both maps: 2500 / 10 - 200 = 50.00
    // in the earlier one, 2500 / 100 = 25.00 in the current one.
    QTest::newRow("earlier 470 raw 2500") << 2.09 << 470 << 2500 << "50.00";
    QTest::newRow("current 470 raw 2500") << 2.2 << 470 << 2500 << "25.00";
    // 499 / 100 - 5 = -0.01: the sign must survive when the whole part is zero.
    QTest::newRow("current 75 just below zero") << 2.2 << 75 << 499 << "-0.01";
    QTest::newRow("earlier 90 raw 7660") << 1.0 << 90 << 7660 << "-223.40";
    QTest::newRow("current 298 raw 0") << 2.2 << 298 << 0 << "-1000.0";
    QTest::newRow("current 4 raw 655") << 2.2 << 4 << 655 << "65.5";
    QTest::newRow("earlier 500 beyond the map") << 2.0 << 500 << 65535 << "65535";
    QTest::newRow("current 0") << 2.2 << 0 << 12345 << "12345";
    QTest::newRow("current 513") << 2.2 << 513 << 12345 << "12345";
}

void UserParamScaleTest::realText()
{
    QFETCH(double, firmware);
    QFETCH(int, reg);
    QFETCH(int, raw);
    QFETCH(QString, text);
    QCOMPARE(userParamRealText(firmware, reg, static_cast<quint16>(raw)), shown(text));
}

void UserParamScaleTest::rawFromValue_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("reg");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("raw");
    QTest::newRow("current 75 value 1.5") << 2.2 << 75 << 1.5 << 650.0;
    QTest::newRow("earlier 57 value -5") << 0.0 << 57 << -5.0 << 0.0;
    QTest::newRow("current 2 value 25") << 2.2 << 2 << 25.0 << 12500.0;
    QTest::newRow("current 2 value 555.35") << 2.2 << 2 << 555.35 << 65535.0;
    QTest::newRow("current 2 value -100.01") << 2.2 << 2 << -100.01 << -1.0;
    QTest::newRow("current 2 value 0") << 2.2 << 2 << 0.0 << 10000.0;
    QTest::newRow("earlier 133 value -3000") << 2.19 << 133 << -3000.0 << 0.0;
    QTest::newRow("earlier 133 value 62535") << 2.19 << 133 << 62535.0 << 65535.0;
    QTest::newRow("earlier 133 value 62536") << 2.19 << 133 << 62536.0 << 65536.0;
    QTest::newRow("current 133 plain") << 2.2 << 133 << 62536.0 << 62536.0;
    // Not rounded here: the writer rounds half to even.
    QTest::newRow("current Div10 value 0.25") << 2.2 << 4 << 0.25 << 2.5;
    QTest::newRow("plain 12.5") << 2.2 << 1 << 12.5 << 12.5;
    QTest::newRow("earlier Div10Minus200 value 50") << 2.09 << 470 << 50.0 << 2500.0;
    QTest::newRow("current Div10Minus3000 value 0") << 2.2 << 156 << 0.0 << 30000.0;
    QTest::newRow("earlier Div100Minus300 value -300") << 1.81 << 90 << -300.0 << 0.0;
    QTest::newRow("current Div10Minus1000 value 5553.5") << 2.2 << 162 << 5553.5 << 65535.0;
}

void UserParamScaleTest::rawFromValue()
{
    QFETCH(double, firmware);
    QFETCH(int, reg);
    QFETCH(double, value);
    QFETCH(double, raw);
    // QCOMPARE allows doubles a small relative difference, which absorbs the binary remainder of
    // values such as 555.35. Where 0.0 is expected there is no such allowance, so those rows need
    // an exact zero.
    QCOMPARE(userParamRawFromValue(firmware, reg, value), raw);
}

void UserParamScaleTest::writeUndoesDisplay_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("count");
    QTest::newRow("current map") << 2.2 << 512;
    QTest::newRow("earlier map") << 2.09 << 492;
}

void UserParamScaleTest::writeUndoesDisplay()
{
    QFETCH(double, firmware);
    QFETCH(int, count);
    // An operator typing what a register shows writes back the raw value it was shown for.
    const QString mark = QLocale::system().decimalPoint();
    QStringList wrong;
    for (int r = 1; r <= count; ++r) {
        // Both ends of the word range, and the neighbours of 10000, where Div100Minus100 and
        // Div10Minus1000 cross zero: register 2 shows 9999 as -0.01 and 10001 as 0.01.
        for (int raw : {0, 1, 9999, 10001, 12345, 65534, 65535}) {
            const QString text = userParamRealText(firmware, r, static_cast<quint16>(raw));
            QString entry = text;
            entry.replace(mark, QLatin1String("."));
            // Decimal text seldom has an exact binary value, so the product may miss the whole
            // number by a trace. Rounding removes that, which the exact comparison below relies
            // on.
            const double back =
                roundHalfEven(userParamRawFromValue(firmware, r, readNumber(entry)));
            if (back != raw)
                wrong << QStringLiteral("register %1, raw %2 shown %3 writes %4")
                             .arg(r)
                             .arg(raw)
                             .arg(text)
                             .arg(back);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// Needs no widgets, so the test runs on a core application without a display. The .moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(UserParamScaleTest)
#include "UserParamScaleTest.moc"
