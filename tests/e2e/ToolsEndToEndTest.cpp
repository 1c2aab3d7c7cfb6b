/*
 * Runs the main window's Backup, Compare and Restore tools against simulated controllers and
 * checks them by what vq742-cli reads, by the files left on disk and by the write requests the
 * simulator received. A typical test starts a controller, takes a command-line backup as its
 * reference, opens the main window on the same port and then works inside one tool's modal window.
 * The simulators, the program folder, the message recorder and the main window belong to the test
 * object: init() makes the first three, openForm() the window, and cleanup() drops them all. The
 * helpers therefore need init() to have run, and inTool() needs openForm() as well.
 */
#include "CliSimulators.h"
#include "Controls.h"
#include "MessageRecorder.h"
#include "ProgramFolderOverride.h"
#include "app/Form1.h"
#include "windows/RegisterGridView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
using Controller = CliSimulators::Controller;
// The second controller, in otherFirmwareIsRefused(), takes the next number, so that both can run
// at once.
constexpr int Port = 14;
// Long enough for a few hundred blocks at the simulator's unpaced speed on a busy machine.
constexpr int RunMs = 30000;

QString statusOf(QWidget &window)
{
    return child<QLabel>(window, QStringLiteral("Status"))->text();
}

// The header rows that say what was read, without those that say when, how and by what.
QList<QByteArray> headerRows(const QString &path)
{
    QList<QByteArray> rows;
    for (const QByteArray &line : CliSimulators::fileBytes(path).split('\n')) {
        // These three rows differ between two backups of the same controller, one by the window
        // and one by the command line. They are matched from the start of the line, so that such a
        // word in a value leaves its row in.
        if (line.startsWith("meta,") && !line.startsWith("meta,,,,date,") &&
            !line.startsWith("meta,,,,program,") && !line.startsWith("meta,,,,port,"))
            rows << line;
    }
    return rows;
}

// The rows' keys and names, their values left out.
QList<QByteArray> keysOf(const QList<QByteArray> &rows)
{
    QList<QByteArray> keys;
    // The first five fields are kind, pattern, segment, register and name: "rup,,,3,,1," becomes
    // "rup,,,3,".
    for (const QByteArray &row : rows)
        keys << row.split(',').mid(0, 5).join(',');
    return keys;
}

// The file dialog that `press` opens, answered with `path`.
void answerFileDialog(QPushButton *press, const QString &path)
{
    // Queued before the click, because the click runs the dialog's own event loop and does not
    // come back until the dialog is closed. The timer fires inside that loop, when the dialog is
    // the active modal widget.
    QTimer::singleShot(0, press, [path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->selectFile(path);
        // QFileDialog::accept() is protected, while QDialog's is public. The call is virtual, so
        // the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    press->click();
}
} // namespace

// The main window's tools against the simulator on the real serial path, with vq742-cli as
// the yardstick: the window's backup is the command line's row for row, a restore writes
// exactly the registers that differ and a second one none, a cancelled or cut backup leaves no
// file, and a bad or foreign file writes nothing.
class ToolsEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void backupIsTheCommandLines();
    void compareShowsWhatDiffers();
    void restoreWritesOnlyWhatDiffers();
    void stoppedBackupLeavesNoFile_data();
    void stoppedBackupLeavesNoFile();
    void badFileListsItsLinesAndWritesNothing();
    void otherFirmwareIsRefused();

private:
    Controller start(const QStringList &arguments = {});
    // Valid only between init() and cleanup(), while m_sims exists.
    QString path(const QString &name) const { return m_sims->path(name); }
    // The main window with its port open on the simulator.
    void openForm();
    // `tool`'s window, with `steps` run in it.
    void inTool(const QString &tool, const std::function<void(QWidget &)> &steps);
    // A backup by vq742-cli of patterns 1 to 3.
    void cliBackup(const Controller &c, const QString &file);

    // Declared in the order they are made. Destruction runs backwards, so the window goes first
    // and the simulators last even without cleanup().
    std::unique_ptr<CliSimulators> m_sims;
    std::unique_ptr<ProgramFolderOverride> m_folder;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<Form1> m_form;
};

void ToolsEndToEndTest::init()
{
    m_sims = std::make_unique<CliSimulators>();
    QVERIFY(m_sims->isValid());
    // The name is only a means to get at the folder; no file "x" is made. QFile::copy() fails when
    // the target exists, so the copying below relies on a folder that does not hold the lists yet.
    const QString folder = QFileInfo(path(QStringLiteral("x"))).path();
    // The user parameters' names, from the lists vq742-cli reads beside itself.
    for (const QString &list :
         QDir(QStringLiteral(VQ742_DATA_DIR)).entryList({QStringLiteral("UP*.TXT")}, QDir::Files))
        QVERIFY(
            QFile::copy(QStringLiteral(VQ742_DATA_DIR "/") + list, QDir(folder).filePath(list)));
    // The window gets the same folder as the command line, so both take the parameter names from
    // the same lists. The backups are compared with their names, so different lists would make
    // them differ.
    m_folder = std::make_unique<ProgramFolderOverride>(folder);
    m_messages = std::make_unique<MessageRecorder>();
}

void ToolsEndToEndTest::cleanup()
{
    // The window goes first, while the recorder, the folder and the simulator it works with are
    // still there.
    m_form.reset();
    m_messages.reset();
    m_folder.reset();
    m_sims.reset();
}

Controller ToolsEndToEndTest::start(const QStringList &arguments)
{
    return m_sims->start(Port, arguments);
}

void ToolsEndToEndTest::openForm()
{
    m_form = std::make_unique<Form1>();
    openMainWindowPort(*m_form, Port);
    // The version appears once the controller has answered, so a tool is not opened on a link that
    // has yet to identify its controller.
    QTRY_VERIFY(!child<QLabel>(*m_form, QStringLiteral("lblFW_Ver"))->text().isEmpty());
}

void ToolsEndToEndTest::inTool(const QString &tool, const std::function<void(QWidget &)> &steps)
{
    // A QVERIFY or QCOMPARE that fails in the steps leaves only the steps, and one that fails here
    // leaves only this helper. The test is marked as failed, but its remaining lines still run.
    const bool opened =
        inModalWindow(child<QPushButton>(*m_form, QStringLiteral("cmd") + tool), steps);
    QVERIFY(opened);
}

void ToolsEndToEndTest::cliBackup(const Controller &c, const QString &file)
{
    // The range covers all the patterns the tests change, so each change shows up against this
    // backup. It also keeps the run at 306 blocks instead of the 10103 of a full one.
    const CliResult backup = CliProcess::run(
        QStringList{"backup", "-o", file, "--patterns", "1-3", "-q"} + c.port(), RunMs);
    QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
}

void ToolsEndToEndTest::backupIsTheCommandLines()
{
    const Controller c = start();
    openForm();
    const QString windowFile = path(QStringLiteral("window.csv"));
    inTool(QStringLiteral("Backup"), [&](QWidget &w) {
        QCOMPARE(w.windowTitle(), QStringLiteral("Backup"));
        child<QLineEdit>(w, QStringLiteral("Range"))->setText(QStringLiteral("1-3"));
        child<QLineEdit>(w, QStringLiteral("File"))->setText(windowFile);
        child<QPushButton>(w, QStringLiteral("Start"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(statusOf(w).contains(QStringLiteral("written to")), RunMs);
        // Every block counted: run and user parameters, 3 patterns, their 300 segments, texts.
        auto *progress = child<QProgressBar>(w, QStringLiteral("Progress"));
        // 2 parameter blocks + 3 patterns + 3 * 100 segments + 1 for the texts = 306.
        QCOMPARE(progress->maximum(), 306);
        QCOMPARE(progress->value(), 306);
        // The controls are back for the next run.
        QVERIFY(child<QPushButton>(w, QStringLiteral("Start"))->isEnabled());
        QVERIFY(child<QPushButton>(w, QStringLiteral("Close"))->isEnabled());
        QVERIFY(child<QLineEdit>(w, QStringLiteral("File"))->isEnabled());
        QVERIFY(!child<QPushButton>(w, QStringLiteral("Cancel"))->isEnabled());
    });
    // The command line takes the device once the main window has let it go.
    child<QPushButton>(*m_form, QStringLiteral("cmdPortOpen"))->click();
    const QString cliFile = path(QStringLiteral("cli.csv"));
    cliBackup(c, cliFile);
    const QList<QByteArray> windowRows = CliSimulators::registerRows(windowFile);
    const QList<QByteArray> cliRows = CliSimulators::registerRows(cliFile);
    // Two empty lists would compare as equal, so the rows have to be there before they are
    // compared.
    QVERIFY(windowRows.size() > 3000);
    // The run time counts while the chamber runs: the run parameters' values may differ.
    QCOMPARE(keysOf(windowRows), keysOf(cliRows));
    // The run parameters' rows are left out here; the comparison of keys before it has already
    // shown that both files have the same ones.
    QCOMPARE(CliSimulators::withoutRunParameters(windowRows),
             CliSimulators::withoutRunParameters(cliRows));
    QCOMPARE(headerRows(windowFile), headerRows(cliFile));
    // The space after the name keeps "vq742-cli" from matching: the file has to name the window's
    // program as its writer.
    QVERIFY(CliSimulators::fileBytes(windowFile).contains("meta,,,,program,,vq742 "));
    QVERIFY(m_messages->texts().isEmpty());
}

void ToolsEndToEndTest::compareShowsWhatDiffers()
{
    const Controller c = start();
    const QString before = path(QStringLiteral("before.csv"));
    cliBackup(c, before);
    // Both changes are made between the two backups, so before.csv holds the old values, and
    // after.csv and the controller the new ones.
    QCOMPARE(CliProcess::run(QStringList{"write", "wup", "1", "9"} + c.port()).exitCode, 0);
    QCOMPARE(CliProcess::run(QStringList{"write", "wtd", "12", "PUMP"} + c.port()).exitCode, 0);
    const QString after = path(QStringLiteral("after.csv"));
    cliBackup(c, after);
    openForm();
    // With the second file left blank the first is compared with the controller, which still holds
    // what after.csv was read from. Both passes must therefore find the same two changes.
    for (const QString &second : {QString(), after}) {
        inTool(QStringLiteral("Compare"), [&](QWidget &w) {
            child<QLineEdit>(w, QStringLiteral("File"))->setText(before);
            child<QLineEdit>(w, QStringLiteral("Second file"))->setText(second);
            child<QPushButton>(w, QStringLiteral("Compare"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(statusOf(w).contains(QStringLiteral("differ")), RunMs);
            auto *grid = child<RegisterGridView>(w, QStringLiteral("Differences table"));
            QAbstractItemModel *model = grid->model();
            // The run time may differ too; the two changes are there whatever it does.
            QStringList keys;
            // Column 0 is the kind and column 3 the register, which gives keys such as "rup 1".
            // They are gathered before a kind is picked, because that cuts the model down to the
            // rows shown.
            for (int r = 0; r < model->rowCount(); ++r)
                keys << model->index(r, 0).data().toString() + QLatin1Char(' ') +
                            model->index(r, 3).data().toString();
            QVERIFY2(keys.contains(QStringLiteral("rup 1")), qPrintable(keys.join(',')));
            QVERIFY2(keys.contains(QStringLiteral("rtd 12")), qPrintable(keys.join(',')));
            pick(child<QComboBox>(w, QStringLiteral("Kind")), QStringLiteral("rtd"));
            QCOMPARE(model->rowCount(), 1);
            // Column 8 is the value on the second side, the text written after the first backup.
            QCOMPARE(model->index(0, 8).data().toString(), QStringLiteral("PUMP"));
            // The total after "of" is left open, since it changes with the run time.
            QVERIFY(child<QLabel>(w, QStringLiteral("Differences"))
                        ->text()
                        .startsWith(QStringLiteral("1 of ")));
            // Ctrl+C: the row under the headings, tab-separated.
            grid->setFocus();
            grid->selectRow(0);
            QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
            // The headings and one row make two lines. Empty parts are skipped so that a newline
            // at the end does not count as a third.
            const QStringList copied =
                QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(copied.size(), 2);
            QVERIFY(copied[0].startsWith(QStringLiteral("Kind\tPtn\tSeg\tReg\tName\t")));
            QVERIFY(copied[1].startsWith(QStringLiteral("rtd\t\t\t12\t")));
            // "Save...": the rows shown, as CSV.
            const QString saved = path(QStringLiteral("differences.csv"));
            // The second pass saves under the same name. A file left by the first could satisfy
            // the checks by itself, or make the dialog ask about overwriting.
            QFile::remove(saved);
            answerFileDialog(child<QPushButton>(w, QStringLiteral("Save...")), saved);
            const QList<QByteArray> lines = CliSimulators::fileBytes(saved).split('\n');
            // The headings, one row and the empty piece that split() leaves after the last
            // newline.
            QCOMPARE(lines.size(), 3);
            QVERIFY(lines[0].startsWith("kind,pattern,segment,register,name,raw_a,raw_b,"));
            QVERIFY(lines[1].startsWith("rtd,,,12,"));
        });
    }
    QVERIFY(m_messages->texts().isEmpty());
}

void ToolsEndToEndTest::restoreWritesOnlyWhatDiffers()
{
    const Controller c = start();
    const QString file = path(QStringLiteral("a.csv"));
    cliBackup(c, file);
    // One change of each kind, the pattern ones within the backed-up patterns 1 to 3. The last is
    // a run parameter: it differs from the file too, but must not be restored.
    for (const QStringList &change :
         {QStringList{"wup", "1", "9"}, QStringList{"wpd", "2", "5", "7"},
          QStringList{"wsd", "3", "4", "1", "-40.5"}, QStringList{"wtd", "12", "PUMP"},
          QStringList{"wrp", "12", "30"}})
        QCOMPARE(CliProcess::run(QStringList{"write"} + change + c.port()).exitCode, 0);
    // The simulator has recorded the five command-line writes as well, so the restore's own writes
    // are counted from here.
    const qsizetype writesBefore = c.writes().size();
    openForm();
    inTool(QStringLiteral("Restore"), [&](QWidget &w) {
        child<QLineEdit>(w, QStringLiteral("File"))->setText(file);
        auto *write = child<QPushButton>(w, QStringLiteral("Write"));
        // Write stays disabled until a check has found something to write, and is disabled again
        // once the plan has been carried out.
        QVERIFY(!write->isEnabled());
        child<QPushButton>(w, QStringLiteral("Check"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(statusOf(w).contains(QStringLiteral("registers differ")), RunMs);
        // The plan: the four configuration registers, the run parameter never.
        QAbstractItemModel *plan = child<RegisterGridView>(w, QStringLiteral("Plan"))->model();
        QCOMPARE(plan->rowCount(), 4);
        // The check only reads: the plan is complete and nothing has been written yet.
        QCOMPARE(c.writes().size(), writesBefore);
        QVERIFY(write->isEnabled());
        write->click();
        QTRY_VERIFY_WITH_TIMEOUT(statusOf(w).contains(QStringLiteral("verified")), RunMs);
        QCOMPARE(statusOf(w), QStringLiteral("4 registers written and verified"));
        QVERIFY(!write->isEnabled());
    });
    QStringList written;
    for (const QByteArray &frame : c.writes().mid(writesBefore))
        written << CliSimulators::requestText(frame);
    // Four requests in the order of the plan. The number is the register for WUP and WTD (1 and
    // 12) but the pattern for WPD and WSD (2 and 3).
    QCOMPARE(written, QStringList({"WUP,0001", "WPD,0002", "WSD,0003", "WTD,0012"}));

    // Again: the controller holds the file already.
    inTool(QStringLiteral("Restore"), [&](QWidget &w) {
        child<QLineEdit>(w, QStringLiteral("File"))->setText(file);
        child<QPushButton>(w, QStringLiteral("Check"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(statusOf(w).contains(QStringLiteral("nothing to write")), RunMs);
        QVERIFY(!child<QPushButton>(w, QStringLiteral("Write"))->isEnabled());
    });
    // Still the four writes of the first restore: the second check added none.
    QCOMPARE(c.writes().size(), writesBefore + 4);
    QVERIFY(m_messages->texts().isEmpty());
}

void ToolsEndToEndTest::stoppedBackupLeavesNoFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << QStringLiteral("cancel");
    QTest::newRow("escape") << QStringLiteral("escape");
    QTest::newRow("port lost") << QStringLiteral("lost");
}

void ToolsEndToEndTest::stoppedBackupLeavesNoFile()
{
    QFETCH(QString, how);
    const Controller c = start();
    openForm();
    const QString file = path(QStringLiteral("stopped.csv"));
    // Set only on the escape path, which returns before the status checks. The comparison after
    // the window shows that this path was run to its end, and only in its own row.
    bool closed = false;
    inTool(QStringLiteral("Backup"), [&](QWidget &w) {
        // The range is left as the window offers it, which is all the patterns: a run of 10103
        // blocks that is still going when it is stopped.
        child<QLineEdit>(w, QStringLiteral("File"))->setText(file);
        child<QPushButton>(w, QStringLiteral("Start"))->click();
        auto *progress = child<QProgressBar>(w, QStringLiteral("Progress"));
        // Five blocks are past the two parameter blocks, so the stop falls among the patterns and
        // segments, as the expected message demands.
        QTRY_VERIFY_WITH_TIMEOUT(progress->value() >= 5, RunMs);
        if (how == QLatin1String("cancel")) {
            child<QPushButton>(w, QStringLiteral("Cancel"))->click();
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(&w, Qt::Key_Escape);
            // It cancels, and closes once the request on the line has ended.
            QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), RunMs);
            closed = true;
            return;
        } else {
            // Stopping the simulator takes away the other end of the line in the middle of the
            // run.
            c.sim->stop();
        }
        QTRY_VERIFY_WITH_TIMEOUT(statusOf(w).contains(QStringLiteral("no file written")), RunMs);
        // Where it stopped depends on how fast the blocks came: a pattern's or a segment's.
        static const QRegularExpression stopped(QStringLiteral(
            R"(^Backup stopped at R[PS]D pattern \d+( segment \d+)? \(\d+ of 10103 blocks read\))"));
        // 2 parameter blocks + 100 patterns + 100 * 100 segments + 1 for the texts = 10103.
        QVERIFY2(stopped.match(statusOf(w)).hasMatch(), qPrintable(statusOf(w)));
        // The message has to tell a stop asked for by the user from a lost port.
        QVERIFY2(statusOf(w).contains(how == QLatin1String("cancel") ? QStringLiteral("interrupted")
                                                                     : QStringLiteral("lost")),
                 qPrintable(statusOf(w)));
        QVERIFY(w.isVisible());
    });
    QCOMPARE(closed, how == QLatin1String("escape"));
    QVERIFY(!QFileInfo::exists(file));
    // Nor anything beside it.
    QCOMPARE(QDir(QFileInfo(file).path()).entryList({QStringLiteral("stopped*")}, QDir::Files),
             QStringList());
    // A lost device is told once, as in every window.
    QCOMPARE(m_messages->count(), how == QLatin1String("lost") ? 1 : 0);
}

void ToolsEndToEndTest::badFileListsItsLinesAndWritesNothing()
{
    const Controller c = start();
    const QString file = path(QStringLiteral("good.csv"));
    cliBackup(c, file);
    QList<QByteArray> lines = CliSimulators::fileBytes(file).split('\n');
    // Two rows spoilt by hand: lines 20 and 30.
    lines[19] = "rup,,,x,,1,\r";
    lines[29] = "rux,,,3,,1,\r";
    const QString bad = path(QStringLiteral("bad.csv"));
    QFile out(bad);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(lines.join('\n'));
    out.close();
    // Taken after the command line's backup and before the main window opens, so that only the
    // window's requests are counted later.
    const qsizetype requestsBefore = CliProcess::simulatorRequests(c.log).size();
    openForm();
    inTool(QStringLiteral("Restore"), [&](QWidget &w) {
        child<QLineEdit>(w, QStringLiteral("File"))->setText(bad);
        child<QPushButton>(w, QStringLiteral("Check"))->click();
        auto *list = child<QListWidget>(w, QStringLiteral("Bad lines"));
        // Checked straight after the click, without waiting: the file's lines have to be judged
        // before anything goes out on the line.
        QCOMPARE(list->count(), 2);
        QVERIFY2(list->item(0)->text().startsWith(QStringLiteral("line 20: ")),
                 qPrintable(list->item(0)->text()));
        QCOMPARE(list->item(1)->text(), QStringLiteral("line 30: unknown kind \"rux\""));
        QVERIFY2(statusOf(w).endsWith(QStringLiteral("; nothing written")),
                 qPrintable(statusOf(w)));
        QVERIFY(!child<QPushButton>(w, QStringLiteral("Write"))->isEnabled());
    });
    // Nothing was even asked of the controller, beyond the main window's WHO.
    QTest::qWait(100);
    // The short wait lets a stray request reach the log before it is counted. The one request
    // allowed is the WHO sent when the port was opened.
    QCOMPARE(CliProcess::simulatorRequests(c.log).size(), requestsBefore + 1);
    QVERIFY(c.writes().isEmpty());
}

void ToolsEndToEndTest::otherFirmwareIsRefused()
{
    // This controller only supplies a backup with the older firmware in its header; the window is
    // then opened on the other one, which has 2.20.
    const Controller old = m_sims->start(Port + 1, {"--firmware", "1.60"});
    const QString file = path(QStringLiteral("old.csv"));
    cliBackup(old, file);
    const Controller c = start();
    openForm();
    inTool(QStringLiteral("Restore"), [&](QWidget &w) {
        child<QLineEdit>(w, QStringLiteral("File"))->setText(file);
        child<QPushButton>(w, QStringLiteral("Check"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(statusOf(w).contains(QStringLiteral("another register map")),
                                 RunMs);
        // The refusal has to name both versions, the file's and the controller's.
        QVERIFY2(statusOf(w).contains(QStringLiteral("firmware 1.60")), qPrintable(statusOf(w)));
        QVERIFY2(statusOf(w).contains(QStringLiteral("firmware 2.20")), qPrintable(statusOf(w)));
        QVERIFY(!child<QPushButton>(w, QStringLiteral("Write"))->isEnabled());
    });
    // Only the 2.20 controller is asked, as it is the one the window could have written to.
    QVERIFY(c.writes().isEmpty());
}

// The clipboard and the widgets need the application object this macro creates. The moc output is
// included after it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(ToolsEndToEndTest)
#include "ToolsEndToEndTest.moc"
