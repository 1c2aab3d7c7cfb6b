/*
 * Tests the window that asks the controller for its current values and shows each one as a raw
 * number and as a real value or a row of lit cells. LongReply is the single source for both sides:
 * reply() encodes it into the bytes sent through the fake link, and the tests compare the labels
 * with the same table. RcvFixture builds the window for a given firmware version and station,
 * which decide the reply length and the request. The tests cover full, short, repeated and missing
 * replies, the window height and a port that will not open.
 */
#include "monitor/frmRCV.h"
#include "CurrentValueRowIndex.h"
#include "DecimalText.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "windows/WindowMetrics.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace {
// One field of a reply: its row, its width in bytes, the number sent and what the "Real Value"
// column shows: a text, or for bit rows one character per cell, '1' for lit.
struct Field
{
    // Finds the row through currentValueRowIndex, which also gives the number at the end of the
    // label names.
    const char *label;
    int width;
    // Raw value as sent. Temperatures are offset by 10000 and count hundredths: 12000 shows as
    // 20.00 and 0 as -100.00, while 65535 shows as dashes.
    int value;
    // Bit rows are written lowest bit first: 261 is 0x105, bits 0, 2 and 8, and eight cells show
    // 10100000. Bit 8 has no cell, so it is left out, as it is for 0x0180 and 0x01FF.
    const char *real;
};

// Every row of the long reply, in the order the controller sends them.
const Field LongReply[] = {
    {"T.SV", 2, 12000, "20.00"},
    {"T.PV", 2, 65535, "---.--"},
    {"T.MV", 2, 10000, "100.00"},
    {"H.SV", 2, 855, "85.5"},
    {"H.PV", 2, 65535, "---.-"},
    {"H.MV", 2, 1234, "12.34"},
    {"I/S", 2, 261, "10100000"},
    {"T/S", 2, 0x0180, "00000001"},
    {"A/S", 2, 17, "10001000"},
    {"RY", 2, 2048, "000000000001"},
    {"OC", 2, 0x01FF, "11111111"},
    {"DI", 2, 0x5555, "10101010"},
    {"RM", 1, 255, "Fix"},
    {"RTH", 2, 54321, "54321"},
    {"RTM", 1, 59, "59"},
    {"RTS", 1, 58, "58"},
    {"SRTH", 2, 65535, "65535"},
    {"SRTM", 1, 1, "1"},
    {"SFTH", 2, 300, "300"},
    {"SFTM", 1, 2, "2"},
    {"RPTN", 2, 300, "300"},
    {"RSEG", 1, 29, "29"},
    {"RPRC", 2, 9999, "9999"},
    {"RPRN", 2, 258, "258"},
    {"RLC", 1, 4, "4"},
    {"RLN", 1, 5, "5"},
    {"USDW", 1, 129, "10000001"},
};
// These fields take 35 bytes; with 11 bytes of header and 3 of ending that makes the 49-byte
// reply. All 27 fields take 45 bytes, which makes 59.
constexpr int ShortReplyFields = 20; // "T.SV" to "SFTM"

// Encodes the first fieldCount rows of LongReply, or zeros of the same widths. The station must
// have three digits, or the reply length no longer matches the thresholds.
QByteArray reply(int fieldCount, bool zeros = false, const QByteArray &station = "001")
{
    QByteArray bytes = "\x02" + station + "RCV,OK,";
    for (int i = 0; i < fieldCount; ++i) {
        const int value = zeros ? 0 : LongReply[i].value;
        // Two-byte fields go high byte first: 12000 is 0x2EE0 and is sent as 2E E0.
        if (LongReply[i].width == 2)
            bytes.append(char(value >> 8));
        bytes.append(char(value & 0xFF));
    }
    return bytes + "\x03\r\n";
}

bool isBitRow(const char *label)
{
    return CurrentValueRows[currentValueRowIndex(label)].kind == CurrentValueKind::Bits;
}

struct RcvFixture
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    // A pointer, because the window may only be made once the constructor has filled in the
    // settings.
    std::unique_ptr<frmRCV> window;

    explicit RcvFixture(double firmware, int station = 1)
    {
        settings.firmwareVersion = firmware;
        settings.stationId = station;
        window = std::make_unique<frmRCV>(settings);
    }
    void read() { window->findChild<QPushButton *>(QStringLiteral("cmdRead"))->click(); }
    void deliver(const QByteArray &bytes) { fakes.last()->deliver(bytes); }
    QLabel *label(const QString &name) const
    {
        auto *found = window->findChild<QLabel *>(name);
        // Stops with the control's name instead of crashing on a null pointer when a label is
        // missing or renamed.
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    QString readValue(const char *row) const
    {
        return label(QStringLiteral("lblReadValue_%1").arg(currentValueRowIndex(row)))->text();
    }
    QString realValue(const char *row) const
    {
        return label(QStringLiteral("lblRealValue_%1").arg(currentValueRowIndex(row)))->text();
    }
    // One character per cell of a bit row: '1' lit red, '0' the button face, '?' anything else.
    QByteArray cells(const char *row) const
    {
        const CurrentValueRow &r = CurrentValueRows[currentValueRowIndex(row)];
        // Unlit cells are compared with the application's palette, not a fixed grey, so the result
        // does not depend on the style in use.
        const QColor face = QApplication::palette().color(QPalette::Button);
        QByteArray shown;
        for (int i = 0; i < r.cellCount; ++i) {
            const QColor c = label(QStringLiteral("%1_%2").arg(QLatin1String(r.cellName)).arg(i))
                                 ->palette()
                                 .color(QPalette::Window);
            shown.append(c == QColor(255, 0, 0) ? '1' : c == face ? '0' : '?');
        }
        return shown;
    }
    QRect rowRect(const char *row) const
    {
        QLabel *field = label(QStringLiteral("lblReadValue_%1").arg(currentValueRowIndex(row)));
        // Mapped to window coordinates, so that rows can be compared with each other and with the
        // window's height whatever their parent widgets are.
        return QRect(field->mapTo(window.get(), QPoint(0, 0)), field->size());
    }
};
} // namespace

class frmRCVTest : public QObject
{
    Q_OBJECT
private slots:
    void longReplyFillsEveryRow();
    void everyReplySetsEveryCell();
    void firmwareChoosesReplyAndHeight_data();
    void firmwareChoosesReplyAndHeight();
    void shortReplyClearsTheRowsItDoesNotCarry_data();
    void shortReplyClearsTheRowsItDoesNotCarry();
    void noReplyKeepsEveryValue();
    void closedPortSendsNothing();
};

void frmRCVTest::longReplyFillsEveryRow()
{
    // The table and the window must list the same number of rows, or some row would go untested.
    QCOMPARE(std::size(LongReply), CurrentValueRows.size());
    RcvFixture f(2.2, 123);
    QCOMPARE(f.window->windowTitle(), QStringLiteral("RCV"));
    f.read();
    QCOMPARE(f.fakes.last()->written(), QByteArrayList{QByteArray("\x02"
                                                                  "123RCV\x03\r\n")});
    // The threshold equals the length of the whole reply: 11 + 45 + 3 = 59.
    QCOMPARE(f.fakes.last()->rThreshold(), 59);
    f.deliver(reply(int(std::size(LongReply)), false, "123"));

    for (const Field &field : LongReply) {
        QCOMPARE(f.readValue(field.label), QString::number(field.value));
        if (isBitRow(field.label))
            QCOMPARE(f.cells(field.label), QByteArray(field.real));
        else
            QCOMPARE(f.realValue(field.label), DecimalText::shownIfNumber(field.real));
    }
    QVERIFY(f.messages.texts().isEmpty());
}

void frmRCVTest::everyReplySetsEveryCell()
{
    RcvFixture f(2.2);
    f.read();
    f.deliver(reply(int(std::size(LongReply))));
    f.read();
    // The second reply is all zeros, so a cell that is only ever switched on, never off, would
    // still be lit from the first one.
    f.deliver(reply(int(std::size(LongReply)), true));
    for (const Field &field : LongReply) {
        QCOMPARE(f.readValue(field.label), QStringLiteral("0"));
        // The length of the text in the table gives the number of cells expected.
        if (isBitRow(field.label))
            QCOMPARE(f.cells(field.label), QByteArray(qstrlen(field.real), '0'));
    }
    QCOMPARE(f.realValue("T.PV"), DecimalText::shownIfNumber("-100.00"));
    QCOMPARE(f.realValue("H.PV"), DecimalText::shownIfNumber("0.0"));
    QCOMPARE(f.realValue("RM"), QStringLiteral("Program"));
}

void frmRCVTest::firmwareChoosesReplyAndHeight_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("heightTwips");
    QTest::addColumn<QByteArray>("lastVisibleRow");
    QTest::newRow("unknown firmware") << 0.0 << 49 << 5400 << QByteArray("DI");
    // The border belongs to the old side: 1.6 itself still gets the short reply and the low
    // window, and 1.61 the long ones. Unknown firmware, 0, is treated as old.
    QTest::newRow("exactly 1.6") << 1.6 << 49 << 5400 << QByteArray("DI");
    QTest::newRow("1.61") << 1.61 << 59 << 11055 << QByteArray("USDW");
    QTest::newRow("2.20") << 2.2 << 59 << 11055 << QByteArray("USDW");
}

void frmRCVTest::firmwareChoosesReplyAndHeight()
{
    QFETCH(double, firmware);
    QFETCH(int, threshold);
    QFETCH(int, heightTwips);
    QFETCH(QByteArray, lastVisibleRow);
    RcvFixture f(firmware);
    f.read();
    QCOMPARE(f.fakes.last()->rThreshold(), threshold);
    f.window->show();
    // The height is read only after the window is really on screen, when its size is settled.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // A twip is 1/1440 inch, so at 96 dots per inch 5400 twips are 360 pixels and 11055 are 737.
    const int height = twipsToPixelsY(f.window.get(), heightTwips);
    QCOMPARE(f.window->height(), height);

    // Every row down to the last visible one fits whole; the short window shows none of the
    // rows below "DI".
    QVERIFY(f.rowRect(lastVisibleRow).bottom() < height);
    if (lastVisibleRow == "DI")
        QVERIFY(f.rowRect("RM").top() >= height);
    // Also covers the rows hidden below the short window: each must start below the end of the one
    // before, without overlap.
    for (std::size_t k = 1; k < CurrentValueRows.size(); ++k)
        QVERIFY(f.rowRect(CurrentValueRows[k].label).top() >
                f.rowRect(CurrentValueRows[k - 1].label).bottom());
}

void frmRCVTest::shortReplyClearsTheRowsItDoesNotCarry_data()
{
    QTest::addColumn<QByteArray>("block");
    // The second row below adds the first 10 bytes of another reply, 59 bytes in all. That is
    // exactly a long reply's length, so the firmware version, not the byte count, has to decide
    // what is read.
    QTest::newRow("49-byte reply") << reply(ShortReplyFields);
    // Bytes beyond the reply belong to whatever comes next and are not shown.
    QTest::newRow("more bytes than the reply")
        << reply(ShortReplyFields) + reply(int(std::size(LongReply))).first(10);
}

void frmRCVTest::shortReplyClearsTheRowsItDoesNotCarry()
{
    QFETCH(QByteArray, block);
    RcvFixture f(1.6);
    f.read();
    f.deliver(block);
    for (int i = 0; i < ShortReplyFields; ++i)
        QCOMPARE(f.readValue(LongReply[i].label), QString::number(LongReply[i].value));
    QCOMPARE(f.realValue("SFTM"), QStringLiteral("2"));
    // Rows the short reply does not carry must be empty, not 0, which would look like a value that
    // was received.
    for (std::size_t i = ShortReplyFields; i < std::size(LongReply); ++i)
        QVERIFY2(f.readValue(LongReply[i].label).isEmpty(), LongReply[i].label);
    QVERIFY(f.realValue("RPTN").isEmpty());
    QVERIFY(f.realValue("RLN").isEmpty());
    QCOMPARE(f.cells("USDW"), QByteArray("00000000"));
}

void frmRCVTest::noReplyKeepsEveryValue()
{
    RcvFixture f(2.2);
    f.read();
    f.deliver(reply(int(std::size(LongReply))));
    f.read();
    // No answer is delivered to the second request, so this waits for the window's timeout to
    // report it. The checks below then find the first reply's values untouched.
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.texts(),
                              QStringList{QStringLiteral("Communication Error.")}, 5000);
    QCOMPARE(f.readValue("T.SV"), QStringLiteral("12000"));
    QCOMPARE(f.realValue("RM"), QStringLiteral("Fix"));
    QCOMPARE(f.cells("A/S"), QByteArray("10001000"));
    QCOMPARE(f.cells("USDW"), QByteArray("10000001"));
}

void frmRCVTest::closedPortSendsNothing()
{
    FakeSerialLinks fakes;
    // Set before the window is made, which RcvFixture would do in its own constructor. Nothing may
    // be sent, and the user gets exactly one message.
    fakes.refuseOpens(QStringLiteral("in use"));
    MessageRecorder messages;
    LinkSettings settings;
    frmRCV window(settings);
    window.findChild<QPushButton *>(QStringLiteral("cmdRead"))->click();
    QVERIFY(fakes.last()->written().isEmpty());
    QCOMPARE(messages.count(), 1);
}

// The .moc include that follows is needed because the test class is declared in this .cpp.
QTEST_MAIN(frmRCVTest)
#include "frmRCVTest.moc"
