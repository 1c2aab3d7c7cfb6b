/*
 * Writes a pattern name to a simulator through one modal window, then reads it back through
 * another, first alone and then within the full table. It runs once per firmware row, and the
 * second row also makes the simulator deliver its replies in chunks during the table part. The
 * simulator keeps the name between the windows, so the write has to come first. The table checks
 * cover the text count, the written name and its neighbours, and no message may be recorded in the
 * whole run.
 */
#include "Controls.h"
#include "MessageRecorder.h"
#include "SimulatorProcess.h"
#include "app/Form1.h"
#include "link/Exchange.h"
#include "link/ProgramFolder.h"
#include "windows/RegisterTableModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int Port = 13;
} // namespace

// A pattern name written through "WTD" reads back the same through both windows, one text and
// all of them, on the real serial path to the simulator.
class TextDataEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void writtenNameReadsBack_data();
    void writtenNameReadsBack();
};

void TextDataEndToEndTest::writtenNameReadsBack_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("chunks");
    // An empty chunks string leaves the simulator without faults for that row.
    QTest::newRow("111 texts") << "2.20" << 111 << "";
    QTest::newRow("311 texts in random chunks") << "2.10" << 311 << "RTD chunks random 2";
}

void TextDataEndToEndTest::writtenNameReadsBack()
{
    QFETCH(QString, firmware);
    QFETCH(int, count);
    QFETCH(QString, chunks);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ProgramFolder::setPath(folder.path());
    SimulatorProcess sim(folder.path(), Port, {QStringLiteral("--firmware"), firmware});
    QVERIFY(sim.start());
    MessageRecorder messages;

    Form1 form;
    openMainWindowPort(form, Port);
    QTRY_COMPARE(child<QLabel>(form, QStringLiteral("lblFW_Ver"))->text(), firmware);
    const QString name = QStringLiteral("SOAK 85C/85%RH");

    // Pattern 7's name is register 18.
    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdWTD"), [&](QWidget &w) {
        // Eleven other texts come before the pattern names, so pattern p is register 11 + p, and
        // pattern 7 gives 18.
        child<QLineEdit>(w, QStringLiteral("txtRegNo"))->setText(QStringLiteral("18"));
        child<QLineEdit>(w, QStringLiteral("txtWriteValue"))->setText(name);
        QSignalSpy replies(w.findChild<Exchange *>(), &Exchange::blockReceived);
        child<QPushButton>(w, QStringLiteral("cmdWrite"))->click();
        // Without this wait the read could be clicked while the write's reply is still due.
        QVERIFY(replies.wait(5000));
        child<QPushButton>(w, QStringLiteral("cmdRead"))->click();
        QTRY_COMPARE(child<QLabel>(w, QStringLiteral("lblReadValue"))->text(), name);
    }));

    // Set after the writing window has closed, so the write and its first read back run on an
    // undisturbed line.
    if (!chunks.isEmpty())
        QVERIFY(sim.setFaults({chunks}));
    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdRTD"), [&](QWidget &w) {
        child<QLineEdit>(w, QStringLiteral("txtRegNo"))->setText(QStringLiteral("18"));
        child<QPushButton>(w, QStringLiteral("cmdRead"))->click();
        QTRY_COMPARE(child<QLabel>(w, QStringLiteral("lblReadValue"))->text(), name);

        auto *grid = child<QTableView>(w, QStringLiteral("MSFlexGrid1"));
        // The cast is unchecked: the grid's model must really be a RegisterTableModel.
        const auto *model = static_cast<const RegisterTableModel *>(grid->model());
        // Checked before the full read, so the table must already have its size from the firmware
        // version and not from the reply.
        QCOMPARE(model->rowCount(), count);
        // Taken before the click and used after it. The timer belongs to this window's exchange,
        // so the reference must not leave the lambda.
        auto &timer = w.findChild<Exchange *>()->responseTimer();
        child<QPushButton>(w, QStringLiteral("cmdAllRead"))->click();
        // The last text is in once the reply is whole, and then nothing more is awaited.
        QTRY_COMPARE_WITH_TIMEOUT(model->text(count - 1, 1),
                                  QStringLiteral("PATTERN %1").arg(count - 11, 3, 10, QChar(u'0')),
                                  20000);
        QTRY_VERIFY(!timer.isActive());
        // Rows count from 0 and registers from 1: register 18 is row 17. Row 18 is therefore
        // register 19, pattern 8, and shows that the write did not spill into the next text.
        QCOMPARE(model->text(17, 1), name);
        QCOMPARE(model->text(0, 1), QStringLiteral("DOOR OPEN"));
        QCOMPARE(model->text(8, 1), QStringLiteral("VQ742 BENCH SIMULATOR"));
        QCOMPARE(model->text(18, 1), QStringLiteral("PATTERN 008"));
    }));
    QVERIFY(messages.texts().isEmpty());
    ProgramFolder::setPath({});
}

QTEST_MAIN(TextDataEndToEndTest)
#include "TextDataEndToEndTest.moc"
