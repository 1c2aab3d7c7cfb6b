/*
 * Drives the main window through its named controls and checks what it shows, what it sends and
 * which window holds the device. Fake links stand in for the serial ports: the one at index 0
 * belongs to the main window, the one at index 1 to a window opened from it. Each test that builds
 * a form makes its FakeSerialLinks first, then plays the controller by handing bytes to deliver().
 * Where a message is expected or ruled out, a MessageRecorder collects the texts for counting.
 * Modal windows are checked from a callback that runs while they are up.
 */
#include "app/Form1.h"
#include "Controls.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "link/FirmwareVersion.h"
#include "link/ResponseTimer.h"
#include "windows/CommandWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

// Qt Test runs the slots in the order declared here. None builds on an earlier one, since each
// that needs a form makes its own fakes and its own form.
class Form1Test : public QObject
{
    Q_OBJECT
private slots:
    void startsClosedWithDefaults();
    void selectorsBuildTheSettings();
    void stationBox_data();
    void stationBox();
    void firmwareTokens_data();
    void firmwareTokens();
    void openSendsWhoAndShowsTheVersion();
    void reopeningKeepsTheLastVersion();
    void noWhoReplyGivesOneMessage();
    void failedOpenIsReported();
    void lostDeviceClosesTheWindowsPort();
    void handoverGivesTheDeviceToOneWindowAtATime();
    void handoverFailures();
    void toolWindowsTakeThePortOver_data();
    void toolWindowsTakeThePortOver();
    void toolOpensItsWindowOnTheHandedOverPort();
    void returnOrSpacePressesTheFocusedButton();
    void ctrlQPressesQuit();

private:
    static QByteArray whoReply(const QByteArray &text)
    {
        // The literal is split after \x02 because a hex escape takes in every hex digit that
        // follows: joined, the digits of 001 would become part of the escape. The station 001
        // matches the default of 1 in the station box.
        return "\x02"
               "001WHO,OK," +
               text + "\x03\r\n";
    }
};

void Form1Test::startsClosedWithDefaults()
{
    FakeSerialLinks fakes;
    Form1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("VQ742 Sample"));
    QCOMPARE(form.linkSettings(), LinkSettings{});
    QCOMPARE(form.linkSettings().commSettings, QStringLiteral("115200,N,8,1"));
    auto *port = child<QComboBox>(form, "cmbPort");
    QCOMPARE(port->count(), 16);
    // Items count from 0, so the last of the 16 ports stands at index 15.
    QCOMPARE(port->itemText(15), QStringLiteral("COM16"));
    QCOMPARE(port->currentText(), QStringLiteral("COM1"));
    QCOMPARE(child<QComboBox>(form, "cmbBaud")->itemText(4), QStringLiteral("9600"));
    QCOMPARE(child<QComboBox>(form, "cmbData")->currentText(), QStringLiteral("8"));
    QCOMPARE(child<QComboBox>(form, "cmbProtocol")->itemText(1), QStringLiteral("PC Link + crc"));
    QCOMPARE(child<QLineEdit>(form, "txt485ID")->text(), QStringLiteral("1"));
    QCOMPARE(child<QPushButton>(form, "cmdPortOpen")->text(), QStringLiteral("Port Open"));
    QVERIFY(!child<QGroupBox>(form, "fraRead")->isEnabled());
    QVERIFY(!child<QGroupBox>(form, "fraWrite")->isEnabled());
    // The counts pin the number of command buttons; a button added to either frame has to be
    // counted here too.
    QCOMPARE(child<QGroupBox>(form, "fraRead")->findChildren<QPushButton *>().size(), 8);
    QCOMPARE(child<QGroupBox>(form, "fraWrite")->findChildren<QPushButton *>().size(), 5);
    QVERIFY(!child<QGroupBox>(form, "fraTools")->isEnabled());
    QStringList tools;
    for (const QPushButton *button :
         child<QGroupBox>(form, "fraTools")->findChildren<QPushButton *>())
        tools << button->text();
    // The whole list is compared, so an added, missing or reordered tool fails here.
    QCOMPARE(tools, QStringList({"Backup", "Compare", "Restore", "Trend"}));
    QVERIFY(child<QLabel>(form, "lblFW_Ver")->text().isEmpty());
    // Building the form sends nothing; the first bytes go out with the port's opening.
    QVERIFY(fakes.at(0)->written().isEmpty());
}

void Form1Test::selectorsBuildTheSettings()
{
    FakeSerialLinks fakes;
    Form1 form;
    pick(child<QComboBox>(form, "cmbPort"), QStringLiteral("COM16"));
    // Read without opening the port: a pick takes effect in the settings at once.
    QCOMPARE(form.linkSettings().portNumber, 16);
    pick(child<QComboBox>(form, "cmbBaud"), QStringLiteral("57600"));
    QCOMPARE(form.linkSettings().commSettings, QStringLiteral("57600,N,8,1"));
    pick(child<QComboBox>(form, "cmbParity"), QStringLiteral("E"));
    pick(child<QComboBox>(form, "cmbData"), QStringLiteral("7"));
    pick(child<QComboBox>(form, "cmbStop"), QStringLiteral("2"));
    // The parts are joined as baud rate, parity, data bits and stop bits, whatever the order in
    // which they were picked.
    QCOMPARE(form.linkSettings().commSettings, QStringLiteral("57600,E,7,2"));
    pick(child<QComboBox>(form, "cmbProtocol"), QStringLiteral("PC Link + crc"));
    QCOMPARE(form.linkSettings().protocolName, QStringLiteral("PC Link + crc"));

    // The next open takes them.
    child<QPushButton>(form, "cmdPortOpen")->click();
    QCOMPARE(fakes.at(0)->commPort(), 16);
    QCOMPARE(fakes.at(0)->settings(), QStringLiteral("57600,E,7,2"));
    QCOMPARE(fakes.at(0)->inputMode(), SerialLink::InputMode::Binary);
}

// What the box shows and the station used are separate columns, because text within the limits
// stays as typed while the station is rounded from it.
void Form1Test::stationBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stationId");
    QTest::newRow("0") << "0"
                       << "1" << 1;
    QTest::newRow("1000") << "1000"
                          << "999" << 999;
    // Text without a leading number ends as the lowest station, as 0 does.
    QTest::newRow("abc") << "abc"
                         << "1" << 1;
    // The number in front counts and the rest is ignored, yet the text is left alone.
    QTest::newRow("12abc") << "12abc"
                           << "12abc" << 12;
    // A half goes to the even neighbour: 2.5 gives 2, while 3.5 in the next row gives 4.
    QTest::newRow("2.5") << "2.5"
                         << "2.5" << 2;
    QTest::newRow("3.5") << "3.5"
                         << "3.5" << 4;
    // The limit is applied to the typed value before rounding. 999.4 would round to 999 anyway,
    // but it lies above 999, so the text is replaced as well.
    QTest::newRow("999.4") << "999.4"
                           << "999" << 999;
    // Within the limits, so the text stays, and only the station is rounded, up to 999.
    QTest::newRow("998.6") << "998.6"
                           << "998.6" << 999;
    // Below 1 before rounding, so the text becomes 1 too, though 0.6 would have rounded to 1 by
    // itself.
    QTest::newRow("0.6") << "0.6"
                         << "1" << 1;
}

void Form1Test::stationBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, stationId);
    FakeSerialLinks fakes;
    Form1 form;
    auto *box = child<QLineEdit>(form, "txt485ID");
    box->setText(typed);
    // The form is never shown, so no real focus change takes place. The event is sent straight to
    // the box, and sendEvent returns only after it has been handled.
    QFocusEvent lostFocus(QEvent::FocusOut);
    QApplication::sendEvent(box, &lostFocus);
    QCOMPARE(box->text(), shown);
    QCOMPARE(form.linkSettings().stationId, stationId);
}

// The version is the token after F/W without its first character, so "V1.70" gives "1.70". No
// value at all means that no usable token was found, which differs from an empty version.
void Form1Test::firmwareTokens_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<std::optional<QString>>("version");
    QTest::newRow("letter then 1.70")
        << "VQ742 CONTROLLER F/W V1.70" << std::optional<QString>("1.70");
    // A later F/W that has a token overrides the earlier one: 2.20, not 1.60.
    QTest::newRow("two F/W, the last wins")
        << "F/W V1.60 BOOT F/W V2.20" << std::optional<QString>("2.20");
    QTest::newRow("F/W last") << "VQ742 F/W" << std::optional<QString>();
    // Two spaces enclose an empty token. It is not skipped in favour of V2.20 behind it, so there
    // is no version.
    QTest::newRow("F/W then empty token") << "VQ742 F/W  V2.20" << std::optional<QString>();
    // The last F/W has nothing after it and so does not wipe out the 2.09 already found.
    QTest::newRow("bad last F/W keeps the earlier")
        << "F/W V2.09 X F/W" << std::optional<QString>("2.09");
    QTest::newRow("case matters") << "f/w V2.20" << std::optional<QString>();
    QTest::newRow("no F/W") << "VQ742 V2.20" << std::optional<QString>();
    // Taking the first character off "V" leaves an empty text, which still counts as found.
    QTest::newRow("one-character token") << "F/W V" << std::optional<QString>("");
}

void Form1Test::firmwareTokens()
{
    QFETCH(QString, payload);
    QFETCH(std::optional<QString>, version);
    QCOMPARE(firmwareVersionText(payload), version);
}

void Form1Test::openSendsWhoAndShowsTheVersion()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    child<QPushButton>(form, "cmdPortOpen")->click();
    FakeSerialLink *port = fakes.at(0);
    // Comparing the whole list also shows that the click sent exactly one request.
    QCOMPARE(port->written(), QByteArrayList{QByteArray::fromHex("0230303157484F030D0A")});
    QCOMPARE(port->rThreshold(), 1);
    QCOMPARE(child<QPushButton>(form, "cmdPortOpen")->text(), QStringLiteral("Port Close"));
    QVERIFY(child<QGroupBox>(form, "fraRead")->isEnabled());
    QVERIFY(child<QGroupBox>(form, "fraWrite")->isEnabled());
    QVERIFY(child<QGroupBox>(form, "fraTools")->isEnabled());

    // The reply is 39 bytes long and arrives in pieces of 5, 20 and 14. The first cut falls inside
    // the command name and the second inside the text before F/W, so the form has to gather the
    // pieces itself.
    const QByteArray reply = whoReply("VQ742 TEMP/HUMI F/W V1.70");
    port->deliver(reply.left(5));
    port->deliver(reply.mid(5, 20));
    // After 25 of the 39 bytes nothing may be shown yet.
    QVERIFY(child<QLabel>(form, "lblFW_Ver")->text().isEmpty());
    port->deliver(reply.mid(25));
    QCOMPARE(child<QLabel>(form, "lblFW_Ver")->text(), QStringLiteral("1.70"));
    // The label keeps the text "1.70", while the settings hold the number 1.7.
    QCOMPARE(form.linkSettings().firmwareVersion, 1.7);

    // A later reply without F/W changes nothing.
    port->deliver(whoReply("HELLO"));
    QCOMPARE(child<QLabel>(form, "lblFW_Ver")->text(), QStringLiteral("1.70"));
    QVERIFY(messages.texts().isEmpty());
}

void Form1Test::reopeningKeepsTheLastVersion()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    auto *button = child<QPushButton>(form, "cmdPortOpen");
    button->click();
    fakes.at(0)->deliver(whoReply("F/W V2.20"));
    // The same button closes an open port, so the clicks in this test open, close and open again.
    button->click();
    QCOMPARE(button->text(), QStringLiteral("Port Open"));
    QVERIFY(!fakes.at(0)->portOpen());
    QVERIFY(!child<QGroupBox>(form, "fraRead")->isEnabled());
    // Closing leaves the version on show; only the next open clears the label.
    QCOMPARE(child<QLabel>(form, "lblFW_Ver")->text(), QStringLiteral("2.20"));

    button->click();
    QVERIFY(child<QLabel>(form, "lblFW_Ver")->text().isEmpty());
    // The label is already empty here, but the settings keep 2.2 until a new reply replaces it.
    // Windows opened in between thus still have a firmware to go by.
    QCOMPARE(form.linkSettings().firmwareVersion, 2.2);
    // One request for each of the two opens; the fake link gathers them across the closing.
    QCOMPARE(fakes.at(0)->written().size(), 2);
    fakes.at(0)->deliver(whoReply("F/W V2.09"));
    // The newest reply counts, even when its version is lower than the one held.
    QCOMPARE(form.linkSettings().firmwareVersion, 2.09);
}

void Form1Test::noWhoReplyGivesOneMessage()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    child<QPushButton>(form, "cmdPortOpen")->click();
    // No reply is delivered, so the message has to come from the response timer. The macro keeps
    // events running and goes on as soon as the message is there.
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 5000);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Communication Error.")});
    QTest::qWait(300);
    // The 300 ms before this give a repeated message time to show up.
    QCOMPARE(messages.count(), 1);
    // Silence from the controller is no loss of the port, so it stays open.
    QCOMPARE(child<QPushButton>(form, "cmdPortOpen")->text(), QStringLiteral("Port Close"));
    QVERIFY(child<QLabel>(form, "lblFW_Ver")->text().isEmpty());
}

void Form1Test::failedOpenIsReported()
{
    FakeSerialLinks fakes;
    // Set before the click, as the refusal has to be in force when the form tries to open.
    fakes.refuseOpens(QStringLiteral("/dev/ttyS2: No such file or directory"));
    MessageRecorder messages;
    Form1 form;
    pick(child<QComboBox>(form, "cmbPort"), QStringLiteral("COM3"));
    child<QPushButton>(form, "cmdPortOpen")->click();
    QCOMPARE(messages.count(), 1);
    // The message has to name both the port and the system's reason, so that a user can tell which
    // port failed and why.
    QVERIFY(messages.texts()[0].contains(QStringLiteral("COM3")));
    QVERIFY(messages.texts()[0].contains(QStringLiteral("No such file or directory")));
    QCOMPARE(child<QPushButton>(form, "cmdPortOpen")->text(), QStringLiteral("Port Open"));
    QVERIFY(!child<QGroupBox>(form, "fraRead")->isEnabled());
    // No request may go out on a port that did not open.
    QVERIFY(fakes.at(0)->written().isEmpty());
}

void Form1Test::lostDeviceClosesTheWindowsPort()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    child<QPushButton>(form, "cmdPortOpen")->click();
    // The device goes while the request sent on opening is still unanswered, so the form has to
    // give up both the port and the wait.
    fakes.at(0)->loseDevice(QStringLiteral("Input/output error"));
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.texts()[0].contains(QStringLiteral("COM1")));
    QVERIFY(messages.texts()[0].contains(QStringLiteral("Input/output error")));
    QCOMPARE(child<QPushButton>(form, "cmdPortOpen")->text(), QStringLiteral("Port Open"));
    QVERIFY(!child<QGroupBox>(form, "fraRead")->isEnabled());
    // The abandoned WHO raises no time-out either.
    QTest::qWait(ResponseTimer::IntervalMs + 500);
    // The wait before this is 500 ms longer than the response interval, so a timer left running
    // would have added a second message.
    QCOMPARE(messages.count(), 1);
}

void Form1Test::handoverGivesTheDeviceToOneWindowAtATime()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    // A rate other than the default, so that the check in the window below proves the settings
    // were passed on.
    pick(child<QComboBox>(form, "cmbBaud"), QStringLiteral("9600"));
    child<QPushButton>(form, "cmdPortOpen")->click();
    FakeSerialLink *mainPort = fakes.at(0);
    mainPort->deliver(whoReply("F/W V2.20"));

    // A failed check returns from the lambda only, and the test function then goes on with the
    // checks after the call.
    const bool opened = inModalWindow(child<QPushButton>(form, "cmdWHO"), [&](QWidget &window) {
        QCOMPARE(window.windowTitle(), QStringLiteral("WHO"));
        QVERIFY(qobject_cast<CommandWindow *>(&window));
        FakeSerialLink *windowPort = fakes.at(1);
        // While the window is up, the main window must have let go of the device.
        QVERIFY(!mainPort->portOpen());
        QVERIFY(windowPort->portOpen());
        QCOMPARE(windowPort->settings(), QStringLiteral("9600,N,8,1"));
        QCOMPARE(windowPort->inputMode(), SerialLink::InputMode::Binary);
        child<QPushButton>(window, "cmdClose")->click();
    });
    QVERIFY(opened);
    // The window's port is gone with the window; the main window has the device again, sends
    // no WHO and keeps its version.
    QCOMPARE(fakes.count(), 2);
    // The entry for the window's link remains in the count but now reads as null, since the link
    // went with its window.
    QVERIFY(!fakes.at(1));
    QVERIFY(mainPort->portOpen());
    // The first open came from the click, the second from taking the device back.
    QCOMPARE(mainPort->openCount(), 2);
    QCOMPARE(mainPort->written().size(), 1);
    QCOMPARE(child<QLabel>(form, "lblFW_Ver")->text(), QStringLiteral("2.20"));
    QCOMPARE(child<QPushButton>(form, "cmdPortOpen")->text(), QStringLiteral("Port Close"));
    QVERIFY(messages.texts().isEmpty());
}

void Form1Test::handoverFailures()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    child<QPushButton>(form, "cmdPortOpen")->click();
    FakeSerialLink *mainPort = fakes.at(0);

    // The command window cannot open the device: it says so, still opens, and the main window
    // is left closed rather than claiming a port it does not hold.
    fakes.refuseOpens(QStringLiteral("busy"));
    // The callback does nothing, because only the opening and closing of the window matter here.
    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdWHO"), [](QWidget &) {}));
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.texts()[0].contains(QStringLiteral("busy")));
    QVERIFY(!mainPort->portOpen());
    QCOMPARE(child<QPushButton>(form, "cmdPortOpen")->text(), QStringLiteral("Port Open"));
    QVERIFY(!child<QGroupBox>(form, "fraRead")->isEnabled());

    // The device is handed back but cannot be opened again: told once, closed.
    fakes.refuseOpens({});
    child<QPushButton>(form, "cmdPortOpen")->click();
    // Cleared so that the count below covers the second handover alone.
    messages.clear();
    // The refusal is set while the window is up, when the main port is closed already. It
    // therefore strikes at the reopening and not at the first open.
    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdWHO"),
                          [&](QWidget &) { mainPort->refuseOpen(QStringLiteral("taken")); }));
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.texts()[0].contains(QStringLiteral("taken")));
    QCOMPARE(child<QPushButton>(form, "cmdPortOpen")->text(), QStringLiteral("Port Open"));
}

void Form1Test::toolWindowsTakeThePortOver_data()
{
    QTest::addColumn<QString>("tool");
    // The caption serves as row name, as end of the button's name and as the expected window
    // title.
    for (const char *tool : {"Backup", "Compare", "Restore"})
        QTest::newRow(tool) << QString::fromLatin1(tool);
}

void Form1Test::toolWindowsTakeThePortOver()
{
    QFETCH(QString, tool);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    pick(child<QComboBox>(form, "cmbBaud"), QStringLiteral("9600"));
    child<QPushButton>(form, "cmdPortOpen")->click();
    FakeSerialLink *mainPort = fakes.at(0);
    mainPort->deliver(whoReply("F/W V2.20"));
    // The button's name is built from the caption: "Backup" gives "cmdBackup".
    QVERIFY(
        inModalWindow(child<QPushButton>(form, QStringLiteral("cmd") + tool), [&](QWidget &window) {
            QCOMPARE(window.windowTitle(), tool);
            QVERIFY(qobject_cast<CommandWindow *>(&window));
            QVERIFY(!mainPort->portOpen());
            QVERIFY(fakes.at(1)->portOpen());
            QCOMPARE(fakes.at(1)->settings(), QStringLiteral("9600,N,8,1"));
            child<QPushButton>(window, "Close")->click();
        }));
    QVERIFY(!fakes.at(1));
    QVERIFY(mainPort->portOpen());
    // As with the command windows, the second open is the main window taking the device back.
    QCOMPARE(mainPort->openCount(), 2);
    QVERIFY(messages.texts().isEmpty());
}

void Form1Test::toolOpensItsWindowOnTheHandedOverPort()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    // Static because the lambda in the table captures nothing and could not reach an ordinary
    // local variable. It is set to 0 apart from its definition, as a static is initialised only
    // once.
    static int made = 0;
    made = 0;
    static constexpr ToolWindowEntry tools[] = {
        {"Other", [](const LinkSettings &settings, QWidget *parent) -> CommandWindow * {
             ++made;
             return new CommandWindow(settings, parent);
         }}};
    // The form takes its tools from the table passed in, and the caption "Other" yields the button
    // cmdOther.
    Form1 form(nullptr, tools);
    child<QPushButton>(form, "cmdPortOpen")->click();
    FakeSerialLink *mainPort = fakes.at(0);
    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdOther"), [&](QWidget &) {
        QVERIFY(!mainPort->portOpen());
        QVERIFY(fakes.at(1)->portOpen());
    }));
    // One press makes one window.
    QCOMPARE(made, 1);
    QVERIFY(mainPort->portOpen());
    QCOMPARE(mainPort->openCount(), 2);
}

// The tests whose bodies follow are run as well: the slots are found through the class
// declaration, wherever they are defined.
QTEST_MAIN(Form1Test)
#include "Form1Test.moc"

void Form1Test::ctrlQPressesQuit()
{
    FakeSerialLinks fakes;
    Form1 form;
    form.show();
    // The shortcut reaches the form only while its window is active, so the test waits for that.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Watching the button shows that the shortcut goes through Quit's own click, not just that the
    // form closes.
    QSignalSpy pressed(child<QPushButton>(form, "cmdQuit"), &QPushButton::clicked);
    QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(pressed.count(), 1);
    QVERIFY(!form.isVisible());
}

void Form1Test::returnOrSpacePressesTheFocusedButton()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *portButton = child<QPushButton>(form, "cmdPortOpen");
    portButton->setFocus();
    // Return opens, Space closes and the keypad's Enter opens again. Since the button toggles, a
    // key that pressed twice would leave the port in the wrong state and be noticed.
    QTest::keyClick(portButton, Qt::Key_Return);
    QVERIFY(fakes.at(0)->portOpen());
    QTest::keyClick(portButton, Qt::Key_Space);
    QVERIFY(!fakes.at(0)->portOpen());
    QTest::keyClick(portButton, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(fakes.at(0)->portOpen());

    // A command button opens its window, as a click does.
    auto *who = child<QPushButton>(form, "cmdWHO");
    who->setFocus();
    QString opened;
    QTimer whenUp;
    whenUp.setSingleShot(true);
    // Runs inside the modal window's own event loop. It notes the window's name and closes it,
    // which lets the key click below return; if no window came up, the name stays empty and the
    // comparison fails.
    connect(&whenUp, &QTimer::timeout, &form, [&opened] {
        if (QWidget *window = QApplication::activeModalWidget()) {
            opened = window->objectName();
            window->close();
        }
    });
    // Started before the key is sent, because the key click does not return while the modal window
    // is open.
    whenUp.start(0);
    QTest::keyClick(who, Qt::Key_Return);
    QCOMPARE(opened, QStringLiteral("frmWHO"));
    QVERIFY(form.isVisible());

    // With a modifier, Return is no press.
    auto *quit = child<QPushButton>(form, "cmdQuit");
    quit->setFocus();
    QTest::keyClick(quit, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(form.isVisible());
    // The same key without the modifier does quit, which shows that the button had the focus all
    // along.
    QTest::keyClick(quit, Qt::Key_Return);
    QVERIFY(!form.isVisible());
    QVERIFY(messages.texts().isEmpty());
}
