/*
 * Clicks each of the four command buttons on a live Form1 and checks the window that opens. The
 * main form first opens its fake link and learns the firmware from a WHO reply. The window then
 * works on a second link while the first is closed, and closing the window gives the port back.
 * Object names and titles are built from the row's command letters.
 */
#include "Controls.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "app/Form1.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The main window's "RPD", "WPD", "RSD" and "WSD" buttons hand the port to their windows.
class ProgramDataCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void buttonOpensItsWindow_data();
    void buttonOpensItsWindow();
};

void ProgramDataCommandsTest::buttonOpensItsWindow_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("RPD") << "RPD";
    QTest::newRow("WPD") << "WPD";
    QTest::newRow("RSD") << "RSD";
    QTest::newRow("WSD") << "WSD";
}

void ProgramDataCommandsTest::buttonOpensItsWindow()
{
    QFETCH(QString, command);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    form.findChild<QPushButton *>(QStringLiteral("cmdPortOpen"))->click();
    FakeSerialLink *mainPort = fakes.at(0);
    // The literal is split because a hex escape swallows the hex digits after it, so the station
    // digits would join the start byte.
    mainPort->deliver("\x02"
                      "001WHO,OK,VQ742 F/W V2.20\x03\r\n");

    QStringList shown;
    QVERIFY(inModalWindow(
        child<QPushButton>(form, QStringLiteral("cmd") + command), [&](QWidget &window) {
            QCOMPARE(window.objectName(), QStringLiteral("frm") + command);
            QCOMPARE(window.windowTitle(), command);
            QVERIFY(!mainPort->portOpen());
            QVERIFY(fakes.at(1)->portOpen());
            // The window took the firmware the main window learnt: 2.2
            // holds 100 patterns.
            child<QLineEdit>(window, QStringLiteral("Text3"))->setText(QStringLiteral("101"));
            child<QLineEdit>(window, QStringLiteral("Text2"))->setText(QStringLiteral("1"));
            child<QPushButton>(window, QStringLiteral("cmdRead"))->click();
            shown = messages.texts();
            // Pattern 101 is refused before a request goes out.
            QVERIFY(fakes.at(1)->written().isEmpty());
            child<QPushButton>(window, QStringLiteral("cmdClose"))->click();
        }));
    QCOMPARE(shown, QStringList{QStringLiteral("PtnNo(1 ~ 100)")});
    QVERIFY(mainPort->portOpen());
    // Counted again after closing, so a message raised while the port is handed back would fail
    // here.
    QCOMPARE(messages.count(), 1);
}

QTEST_MAIN(ProgramDataCommandsTest)
#include "ProgramDataCommandsTest.moc"
