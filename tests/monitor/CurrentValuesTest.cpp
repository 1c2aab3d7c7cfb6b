/*
 * Checks how raw numbers from a current-values reply become texts and lit cells, and which rows a
 * reply of a given length carries. The cases name a row by its label, row() looks it up in the
 * shared CurrentValueRows table, and the functions under test receive that row together with a raw
 * value, a cell number or a block of bytes. The layout test comes first because the length and
 * offset cases rest on the rows lying end to end in the table. Everything works on plain values,
 * so no window or serial line is needed.
 */
#include "monitor/CurrentValues.h"
#include "DecimalText.h"

#include <QLocale>
#include <QTest>

#include <limits>

class CurrentValuesTest : public QObject
{
    Q_OBJECT
private slots:
    void rowsFollowOneAnotherUpToTheTrailer();
    void realText_data();
    void realText();
    void litCells_data();
    void litCells();
    void cellTexts_data();
    void cellTexts();
    void firmwareGate_data();
    void firmwareGate();
    void requestFrame();
    void shortReplyCarriesTheRowsUpToSftm();
    void valuesBeyondTheBlockAreNotRead();
    void rowsAtAnyOffset_data();
    void rowsAtAnyOffset();
    void cellsARowDoesNotHave_data();
    void cellsARowDoesNotHave();
};

namespace {
// Returns a reference into the shared table, so a test that changes a row must copy it first. An
// unknown label ends the whole run through qFatal, which also means no value has to be returned
// after the loop.
const CurrentValueRow &row(const QByteArray &label)
{
    for (const CurrentValueRow &r : CurrentValueRows) {
        if (label == r.label)
            return r;
    }
    qFatal("no row %s", label.constData());
}

// Expected texts are written with "."; the program shows the system's decimal mark.
} // namespace

void CurrentValuesTest::rowsFollowOneAnotherUpToTheTrailer()
{
    // Each field starts where the one before it ends, and the last one ends at the trailer of
    // the 59-byte reply.
    qsizetype next = 11;
    // A gap, an overlap or a row out of order shows up at the first row whose offset differs from
    // the running sum, and the message names that row.
    for (const CurrentValueRow &r : CurrentValueRows) {
        QVERIFY2(r.offset == next, r.label);
        next += r.width == CurrentValueWidth::Word ? 2 : 1;
    }
    // The fields take 45 bytes, from 11 up to 56, which leaves 3 of the 59 for the trailer.
    QCOMPARE(next, 56);
}

void CurrentValuesTest::realText_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("expected");
    const struct
    {
        const char *label;
        int raw;
        const char *text;
        // True for texts whose decimal mark follows the system. Placeholders such as "---.--" are
        // compared as written, so their point stays a point in every locale.
        bool number;
    } cases[] = {
        {"T.SV", 12000, "20.00", true},   {"T.SV", 0, "-100.00", true},
        {"T.SV", 65535, "555.35", true},  {"T.SV", 10000, "0.00", true},
        {"T.PV", 65535, "---.--", false}, {"T.PV", 65534, "555.34", true},
        {"T.PV", 0, "-100.00", true},     {"T.MV", 10000, "100.00", true},
        {"T.MV", 65535, "655.35", true},  {"H.SV", 855, "85.5", true},
        {"H.SV", 65535, "6553.5", true},  {"H.PV", 65535, "---.-", false},
        {"H.PV", 1000, "100.0", true},    {"H.MV", 5, "0.05", true},
        {"H.MV", 65535, "655.35", true},  {"RM", 0, "Program", false},
        {"RM", 1, "Fix", false},          {"RM", 255, "Fix", false},
        {"RTH", 65535, "65535", false},   {"RTM", 59, "59", false},
        {"SFTH", 0, "0", false},          {"RLN", 255, "255", false},
    };
    // The row name joins label and raw value, so a failure shows which conversion broke.
    for (const auto &c : cases)
        QTest::addRow("%s %d", c.label, c.raw)
            << QByteArray(c.label) << c.raw
            << (c.number ? DecimalText::shown(QString::fromLatin1(c.text))
                         : QString::fromLatin1(c.text));
}

void CurrentValuesTest::realText()
{
    QFETCH(QByteArray, label);
    QFETCH(int, raw);
    QFETCH(QString, expected);
    QCOMPARE(currentRealText(row(label), quint16(raw)), expected);
}

void CurrentValuesTest::litCells_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QList<int>>("lit");
    // 261 is 256 + 4 + 1: bits 0 and 2 light cells 0 and 2, and bit 8 has no cell. The expected
    // lists hold cell indexes from 0, while the cells are labelled from 1.
    QTest::newRow("I/S 261 lights 1 and 3") << QByteArray("I/S") << 261 << QList<int>{0, 2};
    QTest::newRow("I/S upper byte unseen") << QByteArray("I/S") << 0xFF00 << QList<int>{};
    QTest::newRow("T/S 128 lights 8") << QByteArray("T/S") << 128 << QList<int>{7};
    // 17 is 16 + 1, so bits 0 and 4 light the first cell of each group of four.
    QTest::newRow("A/S 17 lights each group's 1") << QByteArray("A/S") << 17 << QList<int>{0, 4};
    QTest::newRow("A/S 136 lights each group's 4") << QByteArray("A/S") << 136 << QList<int>{3, 7};
    QTest::newRow("RY 2048 lights 12") << QByteArray("RY") << 2048 << QList<int>{11};
    // The row has twelve cells, so bits 12 to 15 are ignored and bit 0 is the one that counts.
    QTest::newRow("RY upper four unseen") << QByteArray("RY") << 0xF001 << QList<int>{0};
    QTest::newRow("OC all eight") << QByteArray("OC") << 0x01FF
                                  << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("DI none") << QByteArray("DI") << 0 << QList<int>{};
    // This row runs the other way: the highest of its eight bits comes first, so cell n shows bit
    // 7 - n. 128 is bit 7 and lights cell 0; 1 is bit 0 and lights cell 7.
    QTest::newRow("USDW 128 lights Temp. U") << QByteArray("USDW") << 128 << QList<int>{0};
    QTest::newRow("USDW 1 lights Humi. W") << QByteArray("USDW") << 1 << QList<int>{7};
    QTest::newRow("USDW 20 lights Temp. D and Humi. S")
        << QByteArray("USDW") << 20 << QList<int>{3, 5};
}

void CurrentValuesTest::litCells()
{
    QFETCH(QByteArray, label);
    QFETCH(int, raw);
    QFETCH(QList<int>, lit);
    const CurrentValueRow &r = row(label);
    QList<int> shown;
    // Going through all the cells also catches one that is lit but should not be.
    for (int cell = 0; cell < r.cellCount; ++cell) {
        if (currentBitLit(r, quint16(raw), cell))
            shown << cell;
    }
    QCOMPARE(shown, lit);
}

void CurrentValuesTest::cellTexts_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("I/S") << QByteArray("I/S")
                         << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    // The numbering starts again at the fifth cell, so the text alone does not identify a cell;
    // its index does.
    QTest::newRow("A/S") << QByteArray("A/S")
                         << QStringList{"1", "2", "3", "4", "1", "2", "3", "4"};
    QTest::newRow("RY") << QByteArray("RY") << QStringList{"1", "2", "3", "4",  "5",  "6",
                                                           "7", "8", "9", "10", "11", "12"};
    QTest::newRow("USDW") << QByteArray("USDW")
                          << QStringList{"U", "S", "D", "W", "U", "S", "D", "W"};
}

void CurrentValuesTest::cellTexts()
{
    QFETCH(QByteArray, label);
    QFETCH(QStringList, texts);
    const CurrentValueRow &r = row(label);
    QStringList shown;
    for (int cell = 0; cell < r.cellCount; ++cell)
        shown << currentBitCellText(r, cell);
    // Comparing whole lists checks the row's number of cells along with their texts.
    QCOMPARE(shown, texts);
}

void CurrentValuesTest::firmwareGate_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<int>("heightTwips");
    // With no version known yet, 0.0 falls on the short side: a 49-byte reply and the low window.
    QTest::newRow("unknown") << 0.0 << 49 << 5400;
    QTest::newRow("1.50") << 1.5 << 49 << 5400;
    // The limit itself still gets the short reply; the long one starts above 1.6. Changing the
    // comparison to "at least" would make the program wait for 10 bytes too many.
    QTest::newRow("exactly 1.6") << 1.6 << 49 << 5400;
    QTest::newRow("1.61") << 1.61 << 59 << 11055;
    QTest::newRow("2.20") << 2.2 << 59 << 11055;
}

void CurrentValuesTest::firmwareGate()
{
    QFETCH(double, firmware);
    QFETCH(int, replyLength);
    QFETCH(int, heightTwips);
    QCOMPARE(rcvReplyLength(firmware), replyLength);
    QCOMPARE(rcvWindowHeightTwips(firmware), heightTwips);
}

void CurrentValuesTest::requestFrame()
{
    // The number stands as three digits right behind STX, followed by the command and the trailer:
    // 10 bytes in all.
    QCOMPARE(buildRcvRequest(123), QByteArray("\x02"
                                              "123RCV\x03\r\n"));
}

void CurrentValuesTest::shortReplyCarriesTheRowsUpToSftm()
{
    QStringList carried;
    for (const CurrentValueRow &r : CurrentValueRows) {
        QVERIFY(currentValueInReply(r, 59));
        // The short reply lacks 10 bytes of fields: less its trailer it ends at 46 instead of 56.
        // Rows lie in offset order, so those it carries are the first ones of the table, and the
        // count and the last label together fix the cut.
        if (currentValueInReply(r, 49))
            carried << QString::fromLatin1(r.label);
    }
    QCOMPARE(carried.size(), 20);
    QCOMPARE(carried.last(), QStringLiteral("SFTM"));
}

void CurrentValuesTest::valuesBeyondTheBlockAreNotRead()
{
    // Indexes 0 to 35: RM is the last byte, and DI is the word just before it, at 33 and 34. With
    // the high byte first, 0x00 and 0x12 give 0x0012.
    QByteArray block(36, '\0');
    block[35] = char(7);
    block[34] = char(0x12);
    QCOMPARE(currentValueAt(block, row("RM")), std::optional<quint16>(7));
    QCOMPARE(currentValueAt(block, row("DI")), std::optional<quint16>(0x0012));
    // This row starts behind the block, so there is no value, which is different from a value of
    // 0.
    QCOMPARE(currentValueAt(block, row("RTH")), std::nullopt);
    // A word whose high byte is there but not its low byte.
    QCOMPARE(currentValueAt(block.left(34), row("DI")), std::nullopt);
    QCOMPARE(currentValueAt(QByteArray(), row("T.SV")), std::nullopt);
}

// A row moved to any offset is read only where the block holds it, without the offset
// arithmetic wrapping around.
void CurrentValuesTest::rowsAtAnyOffset_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<bool>("inReply");
    QTest::addColumn<bool>("inBlock");
    constexpr qsizetype max = std::numeric_limits<qsizetype>::max();
    // Adding the width of 2 to this offset would overflow, so a check of the form offset + width
    // <= size could not be relied on.
    QTest::newRow("word at max") << QByteArray("T.SV") << max << false << false;
    QTest::newRow("word at max - 1") << QByteArray("T.SV") << max - 1 << false << false;
    QTest::newRow("byte at max") << QByteArray("RM") << max << false << false;
    QTest::newRow("word at -1") << QByteArray("T.SV") << qsizetype(-1) << false << false;
    QTest::newRow("byte at min") << QByteArray("RM") << std::numeric_limits<qsizetype>::min()
                                 << false << false;
    // Bytes 54 and 55 are the last two in front of the trailer, which starts at 56.
    QTest::newRow("last word before the trailer")
        << QByteArray("T.SV") << qsizetype(54) << true << true;
    // Bytes 55 and 56 both exist in the 59-byte block, but 56 belongs to the trailer.
    // currentValueInReply leaves the trailer out, while currentValueAt looks at the block's size
    // alone, so the two answers differ.
    QTest::newRow("word reaching into the trailer")
        << QByteArray("T.SV") << qsizetype(55) << false << true;
    // The word would need bytes 58 and 59, and the block ends at 58.
    QTest::newRow("word past the block") << QByteArray("T.SV") << qsizetype(58) << false << false;
}

void CurrentValuesTest::rowsAtAnyOffset()
{
    QFETCH(QByteArray, label);
    QFETCH(qsizetype, offset);
    QFETCH(bool, inReply);
    QFETCH(bool, inBlock);
    // A copy, so that the shared table keeps its real offsets for the other tests.
    CurrentValueRow moved = row(label);
    moved.offset = offset;
    QCOMPARE(currentValueInReply(moved, 59), inReply);
    QCOMPARE(currentValueAt(QByteArray(59, '\x01'), moved).has_value(), inBlock);
}

void CurrentValuesTest::cellsARowDoesNotHave_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<int>("cell");
    // Mirrored as 7 - n, cell -1 would be bit 8 and cell 8 would be bit -1, so the cell number
    // must be checked before it is turned into a bit.
    QTest::newRow("USDW -1") << QByteArray("USDW") << -1;
    QTest::newRow("USDW 8") << QByteArray("USDW") << 8;
    QTest::newRow("A/S int min") << QByteArray("A/S") << std::numeric_limits<int>::min();
    QTest::newRow("RY 12") << QByteArray("RY") << 12;
    // Even cell 0 is out of range where a row has no cells.
    QTest::newRow("a row without cells") << QByteArray("T.SV") << 0;
}

void CurrentValuesTest::cellsARowDoesNotHave()
{
    QFETCH(QByteArray, label);
    QFETCH(int, cell);
    QCOMPARE(currentBitCellText(row(label), cell), QString());
    // All sixteen bits are set, so an unlit answer must come from the range check and not from a
    // bit that happens to be clear.
    QVERIFY(!currentBitLit(row(label), 0xFFFF, cell));
}

QTEST_GUILESS_MAIN(CurrentValuesTest)
#include "CurrentValuesTest.moc"
