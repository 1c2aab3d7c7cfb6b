/*
 * Drives the pattern and segment windows through their own buttons and text boxes, with a
 * simulator process answering on the port, and checks both columns of their grids. Each test opens
 * a main window, waits for the firmware version to show, and then works inside the modal windows
 * its buttons open. One test compares whole reads with fixed register values; the other, run once
 * per data row, writes a register in one window and reads it back there and in a second window.
 * The simulator and the folder override are made anew for each run, while the temporary folder is
 * shared by them all.
 */
#include "Controls.h"
#include "DecimalText.h"
#include "MessageRecorder.h"
#include "ProgramFolderOverride.h"
#include "SimulatorProcess.h"
#include "app/Form1.h"
#include "link/Exchange.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int Port = 13;

// Rows are counted from 1, as the registers are, and the model from 0: register 81 is model row
// 80. The column is passed on as it is, 1 for Read Value and 2 for Real Value.
QString cell(QWidget &w, int row, int column)
{
    const QAbstractItemModel *model = child<QTableView>(w, QStringLiteral("MSFlexGrid1"))->model();
    return model->index(row - 1, column).data().toString();
}

void setText(QWidget &w, const char *box, const QString &text)
{
    child<QLineEdit>(w, QString::fromLatin1(box))->setText(text);
}

QString text(QWidget &w, const char *field)
{
    return child<QLabel>(w, QString::fromLatin1(field))->text();
}

// QPushButton::click() does nothing on a disabled button, so a button that is wrongly disabled
// shows up only in the checks that follow.
void click(QWidget &w, const char *button)
{
    child<QPushButton>(w, QString::fromLatin1(button))->click();
}

// Row, Read Value, Real Value.
using Rows = QList<std::tuple<int, const char *, const char *>>;
} // namespace

// Patterns and segments on the real serial path to the simulator: whole reads fill the grids
// with what the controller holds, and a register written in engineering units reads back the
// same through both windows.
class ProgramDataEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wholeReadsFillTheGrids();
    void writtenRegisterReadsBack_data();
    void writtenRegisterReadsBack();

private:
    // Declared first and so destroyed last: the override and the simulator both use this folder's
    // path.
    QTemporaryDir m_folder;
    std::unique_ptr<ProgramFolderOverride> m_override;
    std::unique_ptr<SimulatorProcess> m_sim;
};

void ProgramDataEndToEndTest::init()
{
    QVERIFY(m_folder.isValid());
    m_override = std::make_unique<ProgramFolderOverride>(m_folder.path());
    m_sim = std::make_unique<SimulatorProcess>(m_folder.path(), Port);
    QVERIFY(m_sim->start());
}

void ProgramDataEndToEndTest::cleanup()
{
    // The simulator goes before the override, the reverse of the order in init().
    m_sim.reset();
    m_override.reset();
}

void ProgramDataEndToEndTest::wholeReadsFillTheGrids()
{
    // Declared before the form, so that it is in place while the form is built and still there
    // while it is destroyed.
    MessageRecorder messages;
    Form1 form;
    openMainWindowPort(form, Port);
    QTRY_COMPARE(child<QLabel>(form, QStringLiteral("lblFW_Ver"))->text(), QStringLiteral("2.20"));

    // Pattern 9: 13 segments, linked to pattern 10, starting at 20.0 degrees and 50.0 %, its
    // alarms 5.00 above and below and 90.00 absolute.
    QVERIFY(inModalWindow(child<QPushButton>(form, QStringLiteral("cmdRPD")), [&](QWidget &w) {
        setText(w, "Text3", QStringLiteral("9"));
        click(w, "cmdAllRead");
        // The read runs in the event loop after the click. Register 81 is the last row compared,
        // so nothing is compared before it has arrived.
        QTRY_VERIFY(!cell(w, 81, 1).isEmpty());
        // Read Value is the raw register, Real Value the same in engineering units. The start
        // temperature in register 8 is offset by 1000 in tenths: (1200 - 1000) / 10 = 20.0. The
        // alarm set-points are offset by 30000 in hundredths: (29500 - 30000) / 100 = -5.00.
        const Rows rows = {{1, "13", "13"},        {2, "20", "2.0"},  {3, "50", "5.0"},
                           {4, "10", "10"},        {6, "10", "10"},   {8, "1200", "20.0"},
                           {9, "500", "50.0"},     {10, "2", "2"},    {11, "3", "3"},
                           {12, "3", "3"},         {14, "13", "13"},  {70, "1", "1"},
                           {71, "30500", "5.00"},  {72, "10", "1.0"}, {74, "29500", "-5.00"},
                           {77, "39000", "90.00"}, {78, "20", "2.0"}, {80, "30000", "0.00"},
                           {81, "0", "0.0"}};
        for (const auto &[row, read, real] : rows) {
            QCOMPARE(cell(w, row, 1), QString::fromLatin1(read));
            QCOMPARE(cell(w, row, 2), DecimalText::shown(QString::fromLatin1(real)));
        }
    }));

    // Pattern 9, segment 1: the cold step of the profile, -40.00 degrees for 2:00 with a wait,
    // time signal 2 on after 0:05 for 0:15.
    QVERIFY(inModalWindow(child<QPushButton>(form, QStringLiteral("cmdRSD")), [&](QWidget &w) {
        setText(w, "Text3", QStringLiteral("9"));
        setText(w, "Text4", QStringLiteral("1"));
        click(w, "cmdAllRead");
        QTRY_VERIFY(!cell(w, 29, 1).isEmpty());
        // A segment's temperature has another scale than the pattern's start temperature: (6000 -
        // 10000) / 100 = -40.00. The 2:00 of register 4 is held as the digits 200.
        const Rows rows = {{1, "6000", "-40.00"}, {2, "0", "0.0"},  {3, "1", "1"},
                           {4, "200", "200"},     {6, "0", "0"},    {9, "2", "2"},
                           {10, "5", "5"},        {11, "15", "15"}, {29, "0", "0"}};
        for (const auto &[row, read, real] : rows) {
            QCOMPARE(cell(w, row, 1), QString::fromLatin1(read));
            QCOMPARE(cell(w, row, 2), DecimalText::shown(QString::fromLatin1(real)));
        }
    }));
    QVERIFY(messages.texts().isEmpty());
}

void ProgramDataEndToEndTest::writtenRegisterReadsBack_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("segment"); // empty for a pattern register
    QTest::addColumn<QString>("valueBox");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("real");
    // The raw value is what the write has to store: 25.5 * 100 + 30000 = 32550. It reads back with
    // two decimals although it was typed with one.
    QTest::newRow("pattern alarm set-point") << "cmdWPD"
                                             << "cmdRPD"
                                             << ""
                                             << "Text4" << 71 << "25.5"
                                             << "32550"
                                             << "25.50";
    // A value below zero stays positive in the register: -12.3 * 10 + 1000 = 877.
    QTest::newRow("pattern start temperature") << "cmdWPD"
                                               << "cmdRPD"
                                               << ""
                                               << "Text4" << 8 << "-12.3"
                                               << "877"
                                               << "-12.3";
    // In hundredths with an offset of 10000: -12.34 * 100 + 10000 = 8766.
    QTest::newRow("segment temperature") << "cmdWSD"
                                         << "cmdRSD"
                                         << "7"
                                         << "Text5" << 1 << "-12.34"
                                         << "8766"
                                         << "-12.34";
    // Humidity has no offset, only tenths: 65.5 * 10 = 655.
    QTest::newRow("segment humidity") << "cmdWSD"
                                      << "cmdRSD"
                                      << "7"
                                      << "Text5" << 2 << "65.5"
                                      << "655"
                                      << "65.5";
}

void ProgramDataEndToEndTest::writtenRegisterReadsBack()
{
    QFETCH(QString, writer);
    QFETCH(QString, reader);
    QFETCH(QString, segment);
    QFETCH(QString, valueBox);
    QFETCH(int, reg);
    QFETCH(QString, value);
    QFETCH(QString, raw);
    QFETCH(QString, real);
    MessageRecorder messages;
    Form1 form;
    openMainWindowPort(form, Port);
    QTRY_COMPARE(child<QLabel>(form, QStringLiteral("lblFW_Ver"))->text(), QStringLiteral("2.20"));
    const auto address = [&](QWidget &w) {
        setText(w, "Text3", QStringLiteral("12"));
        // Text4 is the segment in the segment windows but the value box in the pattern write
        // window, so it is left alone when the row has no segment.
        if (!segment.isEmpty())
            setText(w, "Text4", segment);
    };

    QVERIFY(inModalWindow(child<QPushButton>(form, writer), [&](QWidget &w) {
        address(w);
        setText(w, "Text2", QString::number(reg));
        child<QLineEdit>(w, valueBox)->setText(value);
        // The spy is connected before the click so that the reply cannot come unseen. wait()
        // counts only a signal that arrives while it runs, so the reply has to come through the
        // event loop after click() has returned.
        QSignalSpy replies(w.findChild<Exchange *>(), &Exchange::blockReceived);
        click(w, "cmdWrite");
        QVERIFY(replies.wait(5000));
        // The acknowledgement shows nothing; the read after it shows what was stored.
        QVERIFY(text(w, "Label6").isEmpty());
        click(w, "cmdRead");
        QTRY_COMPARE(text(w, "Label6"), raw);
        QCOMPARE(text(w, "Label7"), DecimalText::shown(real));
    }));

    // A second window starts with nothing from the first, so what its grid shows was read from the
    // controller.
    QVERIFY(inModalWindow(child<QPushButton>(form, reader), [&](QWidget &w) {
        address(w);
        click(w, "cmdAllRead");
        QTRY_COMPARE(cell(w, reg, 1), raw);
        QCOMPARE(cell(w, reg, 2), DecimalText::shown(real));
    }));
    // No message may have come up at any step, including while the port was opened.
    QVERIFY(messages.texts().isEmpty());
}

QTEST_MAIN(ProgramDataEndToEndTest)
#include "ProgramDataEndToEndTest.moc"
