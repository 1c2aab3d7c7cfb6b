/*
 * Drives the register write window through a fake serial link and compares the exact bytes it
 * sends, the messages it raises and the texts in its value labels. Each test builds its own fakes,
 * recorder, settings and window, so no state passes from one test to the next. The usual path is
 * to fill the boxes, press a button, look at the frame in the fake port, then deliver a reply and
 * look at the labels. The fakes come before the window because the window opens its port while it
 * is being constructed.
 */
#include "userparams/frmWUP.h"
#include "Controls.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "UserParamTexts.h"
#include "windows/Messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using UserParamTexts::reply;
using UserParamTexts::shown;

namespace {
// What the controller answers to a WUP: the header, the register and the trailer, 18 bytes.
QByteArray wupAck(const QByteArray &registerField)
{
    // The literal is split after the start byte because a hex escape takes every hex digit that
    // follows: "\x02001" would be read as one escape. The count is 11 bytes of header, 4 of
    // register and 3 of trailer.
    return "\x02"
           "001WUP,OK," +
           registerField + "\x03\r\n";
}
} // namespace

// Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without that
// ending runs once per row.
class frmWUPTest : public QObject
{
    Q_OBJECT
private slots:
    void opensWithRegisterOne();
    void writeSendsTheRawWord_data();
    void writeSendsTheRawWord();
    void readThenAcknowledgement_data();
    void readThenAcknowledgement();
    void closedPortSendsNothing();
    void timeOutLeavesWaitingBytes();

private:
    static void click(QWidget &w, const char *button)
    {
        child<QPushButton>(w, QString::fromLatin1(button))->click();
    }
    static QLineEdit *edit(QWidget &w, const char *name)
    {
        return child<QLineEdit>(w, QString::fromLatin1(name));
    }
    static QString text(QWidget &w, const char *name)
    {
        return child<QLabel>(w, QString::fromLatin1(name))->text();
    }
};

// Construction alone opens the port and puts 1 in the register box, but sends nothing and raises
// no message. The window is shown first so that the layout has placed the buttons before their
// positions are checked.
void frmWUPTest::opensWithRegisterOne()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWUP window(settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("WUP"));
    QCOMPARE(window.objectName(), QStringLiteral("frmWUP"));
    QCOMPARE(edit(window, "txtRegNo")->text(), QStringLiteral("1"));
    QCOMPARE(edit(window, "txtRegNo")->alignment(), Qt::AlignCenter);
    QVERIFY(edit(window, "txtWriteValue")->text().isEmpty());
    QCOMPARE(edit(window, "txtWriteValue")->alignment(), Qt::AlignCenter);
    QVERIFY(text(window, "lblReadValue").isEmpty());
    QVERIFY(text(window, "lblRealValue").isEmpty());
    QVERIFY(!window.findChild<QTableView *>());
    // Every control lies inside the window.
    for (const char *name : {"cmdRead", "cmdWrite", "cmdClose"}) {
        auto *button = child<QPushButton>(window, QString::fromLatin1(name));
        // A button's own position is relative to its parent, which may be a container inside the
        // window, so it is mapped to window coordinates first.
        QVERIFY(
            window.rect().contains(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())));
    }
    QVERIFY(fakes.last()->portOpen());
    QCOMPARE(fakes.last()->inBufferSize(), 1024);
    QVERIFY(fakes.last()->written().isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

// The expected word is (entry - shift) * divisor, rounded to a whole number with halves to even,
// high byte first. It must lie in 0 to 65535, or the entry is refused.
void frmWUPTest::writeSendsTheRawWord_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("fields"); // register and word as sent; empty: refused
    QTest::addColumn<QString>("message");
    const auto fields = [](const char *reg, quint8 high, quint8 low) {
        // The two bytes are appended as single characters because either may be zero, which would
        // end a C string early.
        return QByteArray(reg) + ',' + char(high) + char(low);
    };
    // Register 2 has divisor 100 and shift -100: (25 + 100) * 100 = 12500 = 0x30D4.
    QTest::newRow("Div100Minus100 25") << 2.2 << "2"
                                       << "25" << fields("0002", 0x30, 0xD4) << "";
    QTest::newRow("Div100Minus100 top") << 2.2 << "2"
                                        << "555.35" << fields("0002", 0xFF, 0xFF) << "";
    // One step below the bottom: (-100.01 + 100) * 100 = -1. The limits in the message are the raw
    // words 0 and 65535 converted back.
    QTest::newRow("Div100Minus100 below")
        << 2.2 << "2"
        << "-100.01" << QByteArray()
        << "Write Value out of range: " + shown("-100.00") + " ~ " + shown("555.35");
    // An empty value counts as 0 and is not refused: (0 + 100) * 100 = 10000 = 0x2710.
    QTest::newRow("Div100Minus100 empty entry") << 2.2 << "2"
                                                << "" << fields("0002", 0x27, 0x10) << "";
    // (1.5 + 5) * 100 = 650 = 0x028A.
    QTest::newRow("Div100Minus5 1.5") << 2.2 << "75"
                                      << "1.5" << fields("0075", 0x02, 0x8A) << "";
    // 0.25 * 10 = 2.5 goes to the even 2, where rounding halves up would give 3.
    QTest::newRow("Div10 halves to even") << 2.2 << "4"
                                          << "0.25" << fields("0004", 0x00, 0x02) << "";
    QTest::newRow("Plain 12.5") << 2.2 << "1"
                                << "12.5" << fields("0001", 0x00, 0x0C) << "";
    // Together with the row for 12.5 this tells half-to-even from truncation and from rounding up:
    // 12.5 gives 12, but 13.5 gives 14.
    QTest::newRow("Plain 13.5") << 2.2 << "1"
                                << "13.5" << fields("0001", 0x00, 0x0E) << "";
    QTest::newRow("Plain empty entry") << 2.2 << "1"
                                       << "" << fields("0001", 0x00, 0x00) << "";
    QTest::newRow("Plain negative")
        << 2.2 << "1"
        << "-1" << QByteArray() << "Write Value out of range: 0 ~ 65535";
    // The register number is rounded the same way, so 2.5 addresses register 2 and takes that
    // register's scale.
    QTest::newRow("register rounded") << 2.2 << "2.5"
                                      << "25" << fields("0002", 0x30, 0xD4) << "";
    QTest::newRow("Minus3000 bottom") << 0.0 << "133"
                                      << "-3000" << fields("0133", 0x00, 0x00) << "";
    QTest::newRow("Minus3000 top") << 0.0 << "133"
                                   << "62535" << fields("0133", 0xFF, 0xFF) << "";
    QTest::newRow("Minus3000 above")
        << 0.0 << "133"
        << "62536" << QByteArray() << "Write Value out of range: -3000 ~ 62535";
    // The firmware version picks the register map. Under 2.2 register 133 is plain, so 62536 goes
    // out unchanged as 0xF448, though the other map refuses it.
    QTest::newRow("same register, current map") << 2.2 << "133"
                                                << "62536" << fields("0133", 0xF4, 0x48) << "";
    // Unlike an empty value, an empty register box is not read as 0 but has its own message.
    QTest::newRow("empty register box") << 2.2 << ""
                                        << "25" << QByteArray() << "Input RegNo.";
    QTest::newRow("513 of 512") << 2.2 << "513"
                                << "25" << QByteArray() << "RegNo(1 ~ 512)";
    QTest::newRow("393 of 392") << 0.0 << "393"
                                << "25" << QByteArray() << "RegNo(1 ~ 392)";
    // The range is tested before rounding: 0.6 would round to the valid register 1, yet it is
    // below 1 and refused.
    QTest::newRow("0.6") << 2.2 << "0.6"
                         << "25" << QByteArray() << "RegNo(1 ~ 512)";
}

void frmWUPTest::writeSendsTheRawWord()
{
    QFETCH(double, firmware);
    QFETCH(QString, box);
    QFETCH(QString, entry);
    QFETCH(QByteArray, fields);
    QFETCH(QString, message);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmWUP window(settings);
    // The labels are seeded so that a write that cleared or changed them would show.
    child<QLabel>(window, QStringLiteral("lblReadValue"))->setText(QStringLiteral("old"));
    child<QLabel>(window, QStringLiteral("lblRealValue"))->setText(QStringLiteral("old"));
    edit(window, "txtRegNo")->setText(box);
    edit(window, "txtWriteValue")->setText(entry);
    // Enter in "Write Value" presses "Write".
    QTest::keyClick(edit(window, "txtWriteValue"), Qt::Key_Return);

    if (fields.isEmpty()) {
        QCOMPARE(messages.texts(), QStringList{message});
        QVERIFY(fakes.last()->written().isEmpty());
    } else {
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(fakes.last()->written(), QByteArrayList{"\x02"
                                                         "001WUP," +
                                                         fields + "\x03\r\n"});
        // The port is set to report once the whole 18-byte acknowledgement has arrived.
        QCOMPARE(fakes.last()->rThreshold(), 18);
    }
    // Writing never touches the value fields.
    QCOMPARE(text(window, "lblReadValue"), QStringLiteral("old"));
    QCOMPARE(text(window, "lblRealValue"), QStringLiteral("old"));
}

// The same raw word 8766 under three scales: 8766 / 100 - 100 = -12.34 for register 2, 8766 / 10 =
// 876.6 for register 5, and unscaled when the box holds no number.
void frmWUPTest::readThenAcknowledgement_data()
{
    QTest::addColumn<QString>("boxAtReply");
    QTest::addColumn<QString>("real");
    QTest::newRow("same register") << "2"
                                   << "-12.34";
    QTest::newRow("box changed") << "5"
                                 << "876.6";
    QTest::newRow("box no number") << "x"
                                   << "8766";
}

void frmWUPTest::readThenAcknowledgement()
{
    QFETCH(QString, boxAtReply);
    QFETCH(QString, real);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = 2.2;
    frmWUP window(settings);
    FakeSerialLink *port = fakes.last();
    edit(window, "txtRegNo")->setText(QStringLiteral("2"));
    click(window, "cmdRead");
    QCOMPARE(port->lastWritten(), QByteArray("\x02"
                                             "001RUP,0002\x03\r\n"));
    QCOMPARE(port->rThreshold(), 21);
    // The box changes between request and reply. The real value follows the box as it stands when
    // the reply arrives, not the register that was asked for.
    edit(window, "txtRegNo")->setText(boxAtReply);
    port->deliver(reply("RUP", "0002", {8766}));
    QCOMPARE(text(window, "lblReadValue"), QStringLiteral("8766"));
    QCOMPARE(text(window, "lblRealValue"), shown(real));

    // The acknowledgement of a write shows nothing.
    edit(window, "txtRegNo")->setText(QStringLiteral("2"));
    edit(window, "txtWriteValue")->setText(QStringLiteral("30"));
    click(window, "cmdWrite");
    port->deliver(wupAck("0002"));
    QCOMPARE(text(window, "lblReadValue"), QStringLiteral("8766"));
    QCOMPARE(text(window, "lblRealValue"), shown(real));
    // One read and one write: the acknowledgement does not set off a read of the new value.
    QCOMPARE(port->written().size(), 2);
    QVERIFY(messages.texts().isEmpty());
}

void frmWUPTest::closedPortSendsNothing()
{
    FakeSerialLinks fakes;
    // The refusal must be set before the window exists, since the window tries to open the port in
    // its constructor. That attempt gives the single message counted below.
    fakes.refuseOpens(QStringLiteral("busy"));
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = 2.2;
    frmWUP window(settings);
    QCOMPARE(messages.count(), 1);
    child<QLabel>(window, QStringLiteral("lblReadValue"))->setText(QStringLiteral("old"));
    edit(window, "txtRegNo")->setText(QStringLiteral("2"));
    edit(window, "txtWriteValue")->setText(QStringLiteral("25"));
    click(window, "cmdWrite");
    QCOMPARE(text(window, "lblReadValue"), QStringLiteral("old"));
    click(window, "cmdRead");
    // Read clears the old value even though no request can go out, while Write left it alone.
    QVERIFY(text(window, "lblReadValue").isEmpty());
    QVERIFY(fakes.last()->written().isEmpty());
    QCOMPARE(messages.count(), 1);
}

void frmWUPTest::timeOutLeavesWaitingBytes()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWUP window(settings);
    FakeSerialLink *port = fakes.last();
    click(window, "cmdRead");
    // 12 bytes stay short of the 21 a read waits for, so the reply counts as incomplete and the
    // request times out.
    const QByteArray partial = reply("RUP", "0001", {7}).first(12);
    port->deliver(partial);
    // Retries while running the event loop, which lets the time-out fire.
    QTRY_COMPARE(messages.texts(), QStringList{Messages::communicationErrorText()});
    // Unlike the reading window, this one leaves what waits in the port.
    QCOMPARE(port->waiting(), partial);

    // The next request starts clean all the same.
    click(window, "cmdRead");
    // The 12 stale bytes must be gone by now, or they would stand in front of this reply and spoil
    // its decoding.
    port->deliver(reply("RUP", "0001", {7}));
    QCOMPARE(text(window, "lblReadValue"), QStringLiteral("7"));
    QCOMPARE(messages.count(), 1);
}

// QTEST_MAIN supplies a main() with the application object that widgets need. The moc file is
// included because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(frmWUPTest)
#include "frmWUPTest.moc"
