#include "Controls.h"
#include "MessageRecorder.h"
#include "SimulatorProcess.h"
#include "app/Form1.h"
#include "link/ProgramFolder.h"
#include "link/SerialLink.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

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

private:
    void openMainPort(Form1 &form);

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

void LinkEndToEndTest::cleanup()
{
    m_sim.reset();
    ProgramFolder::setPath({});
}

void LinkEndToEndTest::openMainPort(Form1 &form)
{
    auto *port = child<QComboBox>(form, "cmbPort");
    port->setCurrentIndex(Port - 1);
    emit port->activated(Port - 1);
    child<QPushButton>(form, "cmdPortOpen")->click();
}

void LinkEndToEndTest::openLearnsTheVersionAndWhoShowsTheText()
{
    MessageRecorder messages;
    Form1 form;
    openMainPort(form);
    QTRY_COMPARE(child<QLabel>(form, "lblFW_Ver")->text(), QStringLiteral("2.20"));
    QCOMPARE(form.linkSettings().firmwareVersion, 2.2);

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
    QFocusEvent lostFocus(QEvent::FocusOut);
    QApplication::sendEvent(station, &lostFocus);
    openMainPort(form);
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts(), QStringList{QStringLiteral("Communication Error.")},
                              5000);
    QVERIFY(child<QLabel>(form, "lblFW_Ver")->text().isEmpty());
}

void LinkEndToEndTest::hangUpPartWayIsReportedOnceAndCostsNothing()
{
    MessageRecorder messages;
    QVERIFY(m_sim->setFaults({QStringLiteral("once WHO hangup 12")}));
    Form1 form;
    openMainPort(form);
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 5000);
    QVERIFY(messages.texts()[0].contains(QStringLiteral("was lost")));
    QCOMPARE(child<QPushButton>(form, "cmdPortOpen")->text(), QStringLiteral("Port Open"));
    QVERIFY(!form.findChild<SerialLink *>(QStringLiteral("MSComm1"))->portOpen());

    // Nothing keeps polling the dead line: the process stays idle.
    const std::clock_t before = std::clock();
    QTest::qWait(1000);
    const double cpuSeconds = double(std::clock() - before) / CLOCKS_PER_SEC;
    QVERIFY2(cpuSeconds < 0.3, qPrintable(QStringLiteral("%1 s of CPU").arg(cpuSeconds)));
    QCOMPARE(messages.count(), 1);
}

QTEST_MAIN(LinkEndToEndTest)
#include "LinkEndToEndTest.moc"
