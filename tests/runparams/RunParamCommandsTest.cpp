/*
 * Checks that the main window closes its serial port while a register window uses one of its own,
 * and opens it again once that window has closed.
 */
#include "Controls.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "app/Form1.h"
#include "windows/CommandWindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

// The main window's "RRP" and "WRP" buttons hand the port to their windows.
class RunParamCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void buttonOpensItsWindow_data();
    void buttonOpensItsWindow();
};

void RunParamCommandsTest::buttonOpensItsWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("read") << "cmdRRP"
                          << "RRP";
    QTest::newRow("write") << "cmdWRP"
                           << "WRP";
}

void RunParamCommandsTest::buttonOpensItsWindow()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    form.findChild<QPushButton *>(QStringLiteral("cmdPortOpen"))->click();
    // Links are numbered in the order they are made: 0 belongs to the main window, 1 to the window
    // it opens. The pointer stays in use to the end, as the main window reopens this same link.
    FakeSerialLink *mainPort = fakes.at(0);
    mainPort->deliver("\x02"
                      "001WHO,OK,VQ742 F/W V2.20\x03\r\n");

    // The lambda runs while the window is open and must close it, so that the checks after it see
    // the port handed back.
    QVERIFY(inModalWindow(child<QPushButton>(form, button), [&](QWidget &window) {
        QCOMPARE(window.windowTitle(), caption);
        QVERIFY(!mainPort->portOpen());
        QVERIFY(fakes.at(1)->portOpen());
        // The window took the firmware version the main window learnt: 13 registers.
        QCOMPARE(child<QComboBox>(window, QStringLiteral("cmbRegNo"))->count(), 13);
        child<QPushButton>(window, QStringLiteral("cmdClose"))->click();
    }));
    QVERIFY(mainPort->portOpen());
    QVERIFY(messages.texts().isEmpty());
}

QTEST_MAIN(RunParamCommandsTest)
#include "RunParamCommandsTest.moc"
