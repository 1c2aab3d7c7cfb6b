/*
 * Reads all 512 user parameters from a simulator in one long reply, then writes one in engineering
 * units and reads it back in two windows. The name list must be in the program folder and the baud
 * rate picked before the port is opened and the windows are used. The full read comes before the
 * write, so its range checks see the simulator's initial data. Spies on the exchange count replies
 * and time-outs, and a recorder checks that no message appeared.
 */
#include "Controls.h"
#include "DecimalText.h"
#include "MessageRecorder.h"
#include "ProgramFolderOverride.h"
#include "SimulatorProcess.h"
#include "app/Form1.h"
#include "link/Exchange.h"
#include "link/SerialLink.h"
#include "userparams/UserParamScale.h"
#include "windows/RegisterWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int Port = 13;
constexpr double Firmware = 2.2;
} // namespace

// The user-parameter windows on the real serial path at 9600 baud: every register of the
// newest firmware in one reply, and a value written in engineering units that reads back.
class UserParamsEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void allReadAndWriteReadBack();
};

void UserParamsEndToEndTest::allReadAndWriteReadBack()
{
    // Locals are destroyed in reverse order, so the folder outlives the override, the simulator
    // and the form that depend on it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(QStringLiteral(VQ742_DATA_DIR "/UP220.TXT"),
                        folder.filePath(QStringLiteral("UP220.TXT"))));
    ProgramFolderOverride programFolder(folder.path());
    SimulatorProcess sim(folder.path(), Port,
                         {QStringLiteral("--firmware"), QStringLiteral("2.20")});
    QVERIFY(sim.start());
    MessageRecorder messages;

    Form1 form;
    // The slowest line the main window offers: the longest reply takes longer than a time-out.
    pick(child<QComboBox>(form, QStringLiteral("cmbBaud")), QStringLiteral("9600"));
    openMainWindowPort(form, Port);
    QTRY_COMPARE(child<QLabel>(form, QStringLiteral("lblFW_Ver"))->text(), QStringLiteral("2.20"));

    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdRUP"), [&](QWidget &w) {
        auto *window = qobject_cast<RegisterWindow *>(&w);
        // The cast gives null for another window type, and this check stops the lambda before the
        // pointer is used.
        QVERIFY(window);
        // Confirms that the speed picked in the main window reached this window's own link.
        // Otherwise the long-reply check below would run at another speed.
        QCOMPARE(w.findChild<SerialLink *>(QStringLiteral("MSComm1"))->settings(),
                 QStringLiteral("9600,N,8,1"));
        // Both spies are in place before the click, so a reply or a time-out that comes early is
        // counted too.
        QSignalSpy replies(w.findChild<Exchange *>(), &Exchange::blockReceived);
        QSignalSpy timeouts(w.findChild<Exchange *>(), &Exchange::timedOut);
        child<QPushButton>(w, QStringLiteral("cmdAllRead"))->click();
        QVERIFY(replies.wait(10000));
        // With start and stop bits a byte is ten bits, so 1043 bytes need about 1.09 s at 9600
        // baud. The response time-out must not fire while the bytes are still coming in.
        QCOMPARE(timeouts.count(), 0);
        // The size is that of the first argument of the first signal: 512 * 2 = 1024 data bytes
        // plus 19 around them.
        QCOMPARE(replies.first().first().toByteArray().size(), 1043);

        // The grid is read without another wait, so the window must have filled it by the time
        // blockReceived has been handled.
        const RegisterTableModel *grid = window->gridModel();
        QCOMPARE(grid->rowCount(), 512);
        QCOMPARE(grid->text(0, 0), QStringLiteral("UP 001"));
        // Every register has a value; the stored data reads as a working chamber's would.
        for (int r = 1; r <= 512; ++r) {
            // Register r is in row r - 1. Column 2 holds the raw number and column 3 the scaled
            // one.
            const QString raw = grid->text(r - 1, 2);
            QVERIFY2(!raw.isEmpty() && !grid->text(r - 1, 3).isEmpty(), qPrintable(raw));
            const double real = DecimalText::readShown(grid->text(r - 1, 3));
            // The scale sets the plausible range, so a wrong scale or a shifted word tends to fall
            // outside it. For raw / 100 - 100, the range 20 to 35 means raw 12000 to 13500.
            switch (userParamScale(Firmware, r)) {
            case UserParamScale::Div100Minus100:
                QVERIFY2(real >= 20 && real <= 35, qPrintable(QString::number(r)));
                break;
            case UserParamScale::Div10:
                QVERIFY2(real >= 30 && real <= 70, qPrintable(QString::number(r)));
                break;
            case UserParamScale::Plain:
                QVERIFY2(real < 100, qPrintable(QString::number(r)));
                // An unscaled register must show the same text in both columns.
                QCOMPARE(grid->text(r - 1, 3), raw);
                break;
            default:
                QVERIFY2(real >= -10 && real <= 10, qPrintable(QString::number(r)));
                break;
            }
        }
    }));

    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdWUP"), [&](QWidget &w) {
        child<QLineEdit>(w, QStringLiteral("txtRegNo"))->setText(QStringLiteral("28"));
        child<QLineEdit>(w, QStringLiteral("txtWriteValue"))->setText(QStringLiteral("-12.34"));
        QSignalSpy replies(w.findChild<Exchange *>(), &Exchange::blockReceived);
        child<QPushButton>(w, QStringLiteral("cmdWrite"))->click();
        // The write must be answered before the read is clicked, or the read could overlap it.
        QVERIFY(replies.wait(5000));
        child<QPushButton>(w, QStringLiteral("cmdRead"))->click();
        QTRY_COMPARE(child<QLabel>(w, QStringLiteral("lblRealValue"))->text(),
                     DecimalText::shown("-12.34"));
        // The scale of register 28 turns -12.34 into (-12.34 + 100) * 100 = 8766, so the raw label
        // proves what was stored and not just what was typed.
        QCOMPARE(child<QLabel>(w, QStringLiteral("lblReadValue"))->text(), QStringLiteral("8766"));
    }));

    // The reading window sees the written value too.
    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdRUP"), [&](QWidget &w) {
        child<QLineEdit>(w, QStringLiteral("txtRegNo"))->setText(QStringLiteral("28"));
        child<QPushButton>(w, QStringLiteral("cmdRead"))->click();
        // This window never had the value typed into it, so a match means the number came from the
        // simulator.
        QTRY_COMPARE(child<QLabel>(w, QStringLiteral("lblRealValue"))->text(),
                     DecimalText::shown("-12.34"));
    }));
    QVERIFY(messages.texts().isEmpty());
}

QTEST_MAIN(UserParamsEndToEndTest)
#include "UserParamsEndToEndTest.moc"
