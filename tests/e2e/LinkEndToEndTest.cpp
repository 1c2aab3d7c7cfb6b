/*
 * Drives the real main window, and in one test a bare Exchange, against a simulator process over a
 * serial port: a normal opening, a station number that gets no answer, a line hung up during a
 * reply, and a reply that lasts longer than the time-out. init starts a simulator before each test
 * and cleanup drops it, so a fault set in one test does not reach the next. The folder lives as
 * long as the test object; the simulator and ProgramFolder are both given its path.
 */
#include "Controls.h"
#include "IdleWatch.h"
#include "MessageRecorder.h"
#include "SimulatorProcess.h"
#include "app/Form1.h"
#include "link/Exchange.h"
#include "link/Frame.h"
#include "link/ProgramFolder.h"
#include "link/SerialLink.h"
#include "link/SerialLinkFactory.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int Port = 10;
} // namespace

class LinkEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openLearnsTheVersionAndWhoShowsTheText();
    void otherStationsStaySilent();
    void hangUpPartWayIsReportedOnceAndCostsNothing();
    void longestFixedLengthReplyArrivesAtSlowSpeed();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<SimulatorProcess> m_sim;
};

void LinkEndToEndTest::init()
{
    QVERIFY(m_folder.isValid());
    ProgramFolder::setPath(m_folder.path());
    m_sim = std::make_unique<SimulatorProcess>(m_folder.path(), Port);
    QVERIFY(m_sim->start());
}

// Runs after a failed test too.
void LinkEndToEndTest::cleanup()
{
    m_sim.reset();
    ProgramFolder::setPath({});
}

void LinkEndToEndTest::openLearnsTheVersionAndWhoShowsTheText()
{
    MessageRecorder messages;
    Form1 form;
    openMainWindowPort(form, Port);
    QTRY_COMPARE(child<QLabel>(form, "lblFW_Ver")->text(), QStringLiteral("2.20"));
    // The label keeps the trailing zero of the text, while the settings hold a number.
    QCOMPARE(form.linkSettings().firmwareVersion, 2.2);

    // A failed check inside the lambda leaves only the lambda, so the text is carried out and
    // checked once the window is done.
    QString shown;
    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdWHO"), [&](QWidget &window) {
        child<QPushButton>(window, "cmdRead")->click();
        auto *field = child<QLabel>(window, "lblReadValue");
        QTRY_VERIFY(!field->text().isEmpty());
        shown = field->text();
    }));
    QVERIFY(shown.contains(QStringLiteral(" F/W V2.20")));
    QVERIFY(messages.texts().isEmpty());
    QVERIFY(form.findChild<SerialLink *>(QStringLiteral("MSComm1"))->portOpen());
}

void LinkEndToEndTest::otherStationsStaySilent()
{
    MessageRecorder messages;
    Form1 form;
    auto *station = child<QLineEdit>(form, "txt485ID");
    station->setText(QStringLiteral("2"));
    // setText moves no focus, so the event that ends an edit is sent by hand. sendEvent delivers
    // it at once, before the port opens.
    QFocusEvent lostFocus(QEvent::FocusOut);
    QApplication::sendEvent(station, &lostFocus);
    openMainWindowPort(form, Port);
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts(), QStringList{QStringLiteral("Communication Error.")},
                              5000);
    QVERIFY(child<QLabel>(form, "lblFW_Ver")->text().isEmpty());
}

void LinkEndToEndTest::hangUpPartWayIsReportedOnceAndCostsNothing()
{
    MessageRecorder messages;
    // Must be set before the port opens, since opening it sends the WHO whose reply is to break
    // off.
    QVERIFY(m_sim->setFaults({QStringLiteral("once WHO hangup 12")}));
    Form1 form;
    openMainWindowPort(form, Port);
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 5000);
    QVERIFY(messages.texts()[0].contains(QStringLiteral("was lost")));
    // The button names what a click would do, so "Port Open" means the window knows the port is
    // closed.
    QCOMPARE(child<QPushButton>(form, "cmdPortOpen")->text(), QStringLiteral("Port Open"));
    QVERIFY(!form.findChild<SerialLink *>(QStringLiteral("MSComm1"))->portOpen());

    // Nothing keeps polling the dead line: the process stays idle.
    const IdleWatch idle;
    // qWait keeps the event loop running, so a leftover timer would show as activity and a late
    // second message would be counted below.
    QTest::qWait(1000);
    QVERIFY2(idle.stayedIdle(), qPrintable(idle.figures()));
    QCOMPARE(messages.count(), 1);
}

void LinkEndToEndTest::longestFixedLengthReplyArrivesAtSlowSpeed()
{
    // Every user parameter of the newest firmware: 1043 bytes, 1.09 s on the wire at 9600 baud,
    // longer than the reply time-out, which therefore has to measure silence.
    auto port = SerialLinkFactory::create();
    port->setCommPort(Port);
    // With a start and a stop bit each byte takes 10 bits: 1043 * 10 / 9600 is about 1.09 s.
    port->setSettings(QStringLiteral("9600,N,8,1"));
    port->setInputMode(SerialLink::InputMode::Binary);
    port->setInBufferSize(2048);
    QVERIFY2(port->setPortOpen(true), qPrintable(port->errorString()));
    Exchange exchange(*port);
    // Both spies are connected before sending, so that no signal is missed.
    QSignalSpy blocks(&exchange, &Exchange::blockReceived);
    QSignalSpy timeouts(&exchange, &Exchange::timedOut);
    QElapsedTimer transfer;
    transfer.start();
    QVERIFY(exchange.sendFixedLength(buildRequestFrame(1, "RUP", {digitField(0, 4)}), 1043));
    QVERIFY(blocks.wait(10000));
    QCOMPARE(timeouts.count(), 0);
    QCOMPARE(blocks[0][0].toByteArray().size(), 1043);
    // The simulator really paced it: the reply took longer than one time-out.
    QVERIFY(transfer.elapsed() > 1000);
}

QTEST_MAIN(LinkEndToEndTest)
#include "LinkEndToEndTest.moc"
