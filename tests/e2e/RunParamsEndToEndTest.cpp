/*
 * Drives the main window and two of its modal windows against a simulator process, once for each
 * firmware row. The test waits for the firmware version to show, writes register 12 in the first
 * window and reads it back there, then reads it again in the second window, both among all
 * registers and alone. The simulator holds the value between the two windows. At the end no
 * message may have been recorded.
 */
#include "Controls.h"
#include "DecimalText.h"
#include "MessageRecorder.h"
#include "SimulatorProcess.h"
#include "app/Form1.h"
#include "link/Exchange.h"
#include "link/ProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
constexpr int Port = 11;
} // namespace

// A set-point written in engineering units through "WRP" reads back the same through both
// windows, on the real serial path to the simulator.
class RunParamsEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void writtenSetPointReadsBack_data();
    void writtenSetPointReadsBack();

private:
};

void RunParamsEndToEndTest::writtenSetPointReadsBack_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("count");
    // The firmware version decides how many registers the simulator has, and count is the last row
    // that must be filled.
    QTest::newRow("13 registers") << "2.20" << 13;
    QTest::newRow("16 registers") << "1.60" << 16;
}

void RunParamsEndToEndTest::writtenSetPointReadsBack()
{
    QFETCH(QString, firmware);
    QFETCH(int, count);
    // Declared first so that it is destroyed last: the directory is removed after the form and the
    // simulator that use it are gone.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ProgramFolder::setPath(folder.path());
    SimulatorProcess sim(folder.path(), Port, {QStringLiteral("--firmware"), firmware});
    QVERIFY(sim.start());
    MessageRecorder messages;

    Form1 form;
    openMainWindowPort(form, Port);
    // The version label fills in from the event loop after the port opens, so the test polls for
    // it before going on to the windows.
    QTRY_COMPARE(child<QLabel>(form, QStringLiteral("lblFW_Ver"))->text(), firmware);

    // A failed check inside the lambda returns from the lambda, not from the test function.
    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdWRP"), [&](QWidget &w) {
        child<QComboBox>(w, QStringLiteral("cmbRegNo"))->setEditText(QStringLiteral("12"));
        child<QLineEdit>(w, QStringLiteral("txtWriteValue"))->setText(QStringLiteral("-12.34"));
        // The spy has to exist before the click, and the read waits for the write's reply, so the
        // two exchanges do not overlap.
        QSignalSpy replies(w.findChild<Exchange *>(), &Exchange::blockReceived);
        child<QPushButton>(w, QStringLiteral("cmdWrite"))->click();
        QVERIFY(replies.wait(5000));
        child<QPushButton>(w, QStringLiteral("cmdRead"))->click();
        QTRY_COMPARE(child<QLabel>(w, QStringLiteral("lblRealValue"))->text(),
                     DecimalText::shown("-12.34"));
        // The raw register is (-12.34 + 100) * 100 = 8766, which shows that the scaling was
        // applied on the way out as well as on the way back.
        QCOMPARE(child<QLabel>(w, QStringLiteral("lblReadValue"))->text(), QStringLiteral("8766"));
    }));

    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdRRP"), [&](QWidget &w) {
        child<QPushButton>(w, QStringLiteral("cmdAllRead"))->click();
        QTRY_COMPARE(child<QLabel>(w, QStringLiteral("lblAllRealValue12"))->text(),
                     DecimalText::shown("-12.34"));
        // The reply had a word for every row the window shows.
        QVERIFY(
            !child<QLabel>(w, QStringLiteral("lblAllReadValue%1").arg(count))->text().isEmpty());
        // With 13 registers row 16 must stay blank. With 16 registers it is the last filled row,
        // so the check would be wrong there.
        if (count < 16)
            QVERIFY(child<QLabel>(w, QStringLiteral("lblAllReadValue16"))->text().isEmpty());
        child<QComboBox>(w, QStringLiteral("cmbRegNo"))->setEditText(QStringLiteral("12"));
        child<QPushButton>(w, QStringLiteral("cmdRead"))->click();
        QTRY_COMPARE(child<QLabel>(w, QStringLiteral("lblRealValue"))->text(),
                     DecimalText::shown("-12.34"));
    }));
    QVERIFY(messages.texts().isEmpty());
    // The path is not tied to this function's scope, so it is cleared before the temporary
    // directory goes away.
    ProgramFolder::setPath({});
}

QTEST_MAIN(RunParamsEndToEndTest)
#include "RunParamsEndToEndTest.moc"
