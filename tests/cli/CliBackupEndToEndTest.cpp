#include "CliSimulators.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {
using Controller = CliSimulators::Controller;
QByteArray fileBytes(const QString &path)
{
    return CliSimulators::fileBytes(path);
}
QList<QByteArray> registerRows(const QString &path)
{
    return CliSimulators::registerRows(path);
}
QStringList differingKeys(const QString &out)
{
    return CliSimulators::differingKeys(out);
}
QString requestText(const QByteArray &frame)
{
    return CliSimulators::requestText(frame);
}
} // namespace

// Backup, diff and restore on the real binary against simulators: the round trip is exact for
// both pattern limits, a bad or cut file or another firmware writes nothing, an older file is
// read with a warning, spoiled replies are retried, a failed backup leaves no file, an
// interrupted restore says truly what it did and resumes without writing again what it had
// verified, a write the controller did not keep fails the restore, and no text in a CSV runs
// as a spreadsheet formula.
class CliBackupEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runParametersAreNeverWritten();
    void badFileWritesNothing_data();
    void badFileWritesNothing();
    void olderFileIsReadWithAWarning();
    void formulaTextsAreGuarded();
    void writeNotKeptFailsTheRestore();
    void otherFirmwareIsRefused_data();
    void otherFirmwareIsRefused();
    void spoiledRepliesAreRetried();
    void failedBackupLeavesNoFile();
    void interruptedRestoreResumes();
    void ctrlCStopsARestoreBetweenWrites();
    void severalStationsGetAFileEach();
    void manyChangesGoInOneRequest();
    void echoingLineGivesTheSameRun();
    void damagedEchoIsALineFault();
    void hostileFileIsRefusedInBoundedMemory_data();
    void hostileFileIsRefusedInBoundedMemory();
    void diffOfTwoFilesPairsTheirBlocks();

private:
    // Each test function uses numbers of its own, 33 to 45, so that a simulator is not confused
    // with that of another test.
    Controller start(int port, const QStringList &arguments)
    {
        return m_sims->start(port, arguments);
    }
    QString path(const QString &name) const { return m_sims->path(name); }

    std::unique_ptr<CliSimulators> m_sims;
};

// Qt Test calls this before every test function and before every row of a data-driven one, so each
// starts with fresh simulators and files.
void CliBackupEndToEndTest::init()
{
    m_sims = std::make_unique<CliSimulators>();
    QVERIFY(m_sims->isValid());
}

void CliBackupEndToEndTest::cleanup()
{
    // Destroyed here, before the next init() makes another set: the rows of one data-driven test
    // start their simulators under the same numbers again.
    m_sims.reset();
}

// The run parameters are part of a backup and show up in a diff, but a restore must leave them
// alone. The test changes one on purpose, sees it reported, and then checks that restore --apply
// succeeds without sending anything.
void CliBackupEndToEndTest::runParametersAreNeverWritten()
{
    const Controller c = start(33, {});
    const QStringList csv{"--format", "csv", "-q"};
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--what", "rrp,rtd"} +
                             c.port() + csv)
                 .exitCode,
             0);
    // This is the one write the simulator should have recorded by the end of the test.
    QCOMPARE(CliProcess::run(QStringList{"write", "wrp", "12", "30"} + c.port()).exitCode, 0);
    const CliResult diff =
        CliProcess::run(QStringList{"diff", path("a.csv"), "--live"} + c.port() + csv);
    QCOMPARE(diff.exitCode, 3);
    // The target set-point, and perhaps the running one ramping toward it, differ; nothing else.
    const QStringList keys = differingKeys(diff.out);
    QVERIFY2(keys.contains(QStringLiteral("rrp,,,12")), qPrintable(keys.join(' ')));
    // With the run parameters taken out, no difference may remain; a text that changed by itself
    // would show here.
    QCOMPARE(CliSimulators::withoutRunParameters(keys), QStringList());
    const CliResult restore =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + c.port() + csv);
    QCOMPARE(restore.exitCode, 0);
    // Still 1, the write command's own: the restore added none, although the diff had just found a
    // difference.
    QCOMPARE(c.writes().size(), 1);
}

void CliBackupEndToEndTest::badFileWritesNothing_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("cutLines");
    QTest::addColumn<int>("cutBytes");
    QTest::addColumn<QString>("message");
    // Line 15 is the first user parameter's: heading, 13 header rows, then the registers; the
    // 111 texts end on line 637, and line 638 is the closing row.
    QTest::newRow("unknown kind") << QByteArray("rup,,,1,") << QByteArray("rux,,,1,") << 0 << 0
                                  << "line 15: unknown kind \"rux\"";
    QTest::newRow("register out of range")
        << QByteArray("rup,,,1,") << QByteArray("rup,,,600,") << 0 << 0
        << "line 15: rup register \"600\" out of range (1 ~ 512 for firmware 2.20)";
    QTest::newRow("raw not a 16-bit number")
        << QByteArray("rup,,,2,User parameter 2 (-100.00 ~ 555.35),")
        << QByteArray("rup,,,2,User parameter 2 (-100.00 ~ 555.35),70000") << 0 << 0
        << "line 16: raw value \"7000012250\" is not a 16-bit "
           "number";
    QTest::newRow("text over 29 bytes")
        << QByteArray("rtd,,,1,DI Name 1,") << QByteArray("rtd,,,1,DI Name 1,4142") << 0 << 0
        << "line 527: text of 31 bytes; a text holds at most 29";
    QTest::newRow("duplicate row") << QByteArray("rup,,,3,") << QByteArray("rup,,,2,") << 0 << 0
                                   << "line 17: duplicate of line 16";
    // Lines cut off the end, and a closing row that does not match the rows above it.
    const QString cut = "the file ends before its closing row \"rows\": it was cut short";
    QTest::newRow("closing row cut off")
        << QByteArray() << QByteArray() << 1 << 0 << "line 638: " + cut;
    QTest::newRow("cut at a row boundary")
        << QByteArray() << QByteArray() << 12 << 0 << "line 627: " + cut;
    // "PATTERN 088" cut to "PATTERN 0", a row whole in form.
    QTest::newRow("cut inside a value")
        << QByteArray() << QByteArray() << 12 << 4 << "line 626: " + cut;
    QTest::newRow("rows lost or added")
        << QByteArray("meta,,,,rows,,623") << QByteArray("meta,,,,rows,,624") << 0 << 0
        << "line 638: the closing row counts 624 register rows, but 623 come before it: rows "
           "were lost or added";
    QTest::newRow("a row after the closing row")
        << QByteArray("meta,,,,rows,,623") << QByteArray("meta,,,,rows,,623\r\nrup,,,1,,1,") << 0
        << 0 << "line 639: a row after the closing row of line 638";
    // Compared with the controller a block at a time, a file must hold its blocks in the order
    // the controller is read.
    QTest::newRow("blocks out of key order")
        << QByteArray("rup,,,1,") << QByteArray("rpd,1,,1,,1,\r\nrup,,,1,") << 0 << 0
        << "line 16: rup register 1 after rpd 1 register 1: a backup holds its blocks in key "
           "order, each block's rows together";
}

void CliBackupEndToEndTest::badFileWritesNothing()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, cutLines);
    QFETCH(int, cutBytes);
    QFETCH(QString, message);
    const Controller c = start(34, {});
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--what", "rup,rtd", "-q"} +
                             c.port())
                 .exitCode,
             0);
    // The controller differs from the file, so a good file would be written.
    QCOMPARE(CliProcess::run(QStringList{"write", "wup", "1", "9"} + c.port()).exitCode, 0);
    QByteArray text = fileBytes(path("a.csv"));
    QVERIFY(text.contains(from));
    text.replace(text.indexOf(from), from.size(), to);
    for (int i = 0; i < cutLines; ++i)
        text.truncate(text.lastIndexOf('\n', text.size() - 2) + 1);
    text.chop(cutBytes);
    QFile bad(path("bad.csv"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(text);
    bad.close();
    const CliResult restore =
        CliProcess::run(QStringList{"restore", path("bad.csv"), "--apply"} + c.port());
    QCOMPARE(restore.exitCode, 1);
    QCOMPARE(restore.err,
             QStringLiteral("vq742-cli: %1: %2; nothing written\n").arg(path("bad.csv"), message));
    QCOMPARE(c.writes().size(), 1);
}

// A backup from before files had a closing row is restored as it stands, with a warning.
void CliBackupEndToEndTest::olderFileIsReadWithAWarning()
{
    const Controller c = start(47, {});
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--what", "rup", "-q"} +
                             c.port())
                 .exitCode,
             0);
    QCOMPARE(CliProcess::run(QStringList{"write", "wup", "1", "9"} + c.port()).exitCode, 0);
    QByteArray text = fileBytes(path("a.csv"));
    QVERIFY(text.contains("meta,,,,format,,2\r\n") && text.endsWith("\r\nmeta,,,,rows,,512\r\n"));
    text.replace("meta,,,,format,,2\r\n", "");
    text.chop(QByteArray("meta,,,,rows,,512\r\n").size());
    QFile old(path("old.csv"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(text);
    old.close();
    const CliResult restore =
        CliProcess::run(QStringList{"restore", path("old.csv"), "--apply", "-q"} + c.port());
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    QCOMPARE(restore.err, QStringLiteral("vq742-cli: %1: no closing row (a backup from before "
                                         "files had one): read as it stands, though it cannot "
                                         "show whether it was cut short\n"
                                         "station 1: 1 registers written and verified\n")
                              .arg(path("old.csv")));
    QCOMPARE(c.writes().size(), 2);
}

// No text cell of a CSV the program writes runs as a spreadsheet formula, numbers stay
// numbers, and a restore from a guarded text alone gives its bytes back.
void CliBackupEndToEndTest::formulaTextsAreGuarded()
{
    const Controller a = start(48, {});
    const Controller b = start(49, {});
    const QStringList csv{"--format", "csv", "-q"};
    for (const QStringList &change :
         QList<QStringList>{{"wtd", "12", "=1+2"}, {"wtd", "13", "@SUM(A1)"}, {"wup", "2", "-40"}})
        QCOMPARE(CliProcess::run(QStringList{"write"} + change + a.port()).exitCode, 0);
    QByteArray bytes = "=1+2";
    bytes.resize(29, '\0');
    const QByteArray hex = bytes.toHex();

    const CliResult read = CliProcess::run(QStringList{"read", "rtd", "12"} + a.port() + csv);
    QVERIFY2(read.out.endsWith(QStringLiteral(",'=1+2,%1\r\n").arg(QLatin1String(hex))),
             qPrintable(read.out));
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--what", "rup,rtd"} +
                             a.port() + csv)
                 .exitCode,
             0);
    const QByteArray text = fileBytes(path("a.csv"));
    QVERIFY2(text.contains("," + hex + ",'=1+2\r\n"), text.constData());
    QVERIFY(text.contains(",'@SUM(A1)\r\n"));
    QVERIFY(text.contains(",6000,-40.00\r\n"));
    const CliResult diff =
        CliProcess::run(QStringList{"diff", path("a.csv"), "--live"} + b.port() + csv);
    QCOMPARE(diff.exitCode, 3);
    QVERIFY2(diff.out.contains(QStringLiteral(",'=1+2,PATTERN 001\r\n")), qPrintable(diff.out));
    QVERIFY2(diff.out.contains(QStringLiteral(",6000,12250,-40.00,22.50\r\n")),
             qPrintable(diff.out));

    // The text taken from its guarded value alone, its raw bytes cleared.
    QByteArray edited = text;
    edited.replace("," + hex + ",'=1+2\r\n", ",,'=1+2\r\n");
    QFile file(path("edited.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(edited);
    file.close();
    const CliResult restore =
        CliProcess::run(QStringList{"restore", path("edited.csv"), "--apply"} + b.port() + csv);
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    QCOMPARE(
        CliProcess::run(QStringList{"diff", path("a.csv"), "--live"} + b.port() + csv).exitCode, 0);
}

// A controller that acknowledges a write and keeps its old value fails the restore's
// read-back, which names the register; without the fault, the restore run again completes.
void CliBackupEndToEndTest::writeNotKeptFailsTheRestore()
{
    const Controller a = start(50, {});
    const Controller b = start(51, {});
    const QStringList quiet{"-q", "--format", "csv"};
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--what", "rup,rtd"} +
                             a.port() + quiet)
                 .exitCode,
             0);
    for (const QStringList &change : QList<QStringList>{{"wup", "3", "7"}, {"wtd", "12", "NEW"}})
        QCOMPARE(CliProcess::run(QStringList{"write"} + change + b.port()).exitCode, 0);
    QVERIFY(b.sim->setFaults({"WTD keep-old"}));
    const CliResult kept =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + b.port() + quiet);
    QCOMPARE(kept.exitCode, 3);
    QCOMPARE(kept.err, QStringLiteral("vq742-cli: station 1: restore: 1 of 2 registers read back "
                                      "other than written: rtd register 12\n"));
    QVERIFY(b.sim->clearFaults());
    const qsizetype before = b.writes().size();
    const CliResult again =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + b.port() + quiet);
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QStringList written;
    for (const QByteArray &frame : b.writes().mid(before))
        written << requestText(frame);
    QCOMPARE(written, QStringList{"WTD,0012"});
}

// A raw value only has meaning under the register map it was read from. The rows differ in pattern
// limit and parameter count, then in the parameter count, and last in the map alone, so comparing
// counts would not be enough. Each message is only the beginning of the error text.
void CliBackupEndToEndTest::otherFirmwareIsRefused_data()
{
    QTest::addColumn<QString>("fileFirmware");
    QTest::addColumn<QString>("controllerFirmware");
    QTest::addColumn<QString>("message");
    QTest::newRow("pattern limit and user parameters")
        << "2.20"
        << "1.60"
        << "was made under firmware 2.20 (512 user parameters, 100 patterns, 111 texts), the "
           "controller has firmware 1.60 (392 user parameters, 300 patterns, 311 texts): "
           "another register map; nothing written";
    QTest::newRow("user-parameter count") << "2.09"
                                          << "1.81"
                                          << "was made under firmware 2.09 (492 user parameters";
    // The same counts but the earlier user-parameter map.
    QTest::newRow("user-parameter map") << "2.20"
                                        << "2.19"
                                        << "was made under firmware 2.20 (512 user parameters";
}

// The first controller only supplies the file; the second, with the other firmware, is the one
// that must refuse it. The file holds user parameters alone, yet it is refused for its firmware as
// a whole, not register by register.
void CliBackupEndToEndTest::otherFirmwareIsRefused()
{
    QFETCH(QString, fileFirmware);
    QFETCH(QString, controllerFirmware);
    QFETCH(QString, message);
    const Controller a = start(35, {"--firmware", fileFirmware});
    const Controller b = start(36, {"--firmware", controllerFirmware});
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--what", "rup", "-q"} +
                             a.port())
                 .exitCode,
             0);
    const CliResult restore =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + b.port());
    QCOMPARE(restore.exitCode, 1);
    QVERIFY2(restore.err.startsWith(
                 QStringLiteral("vq742-cli: station 1: %1 %2").arg(path("a.csv"), message)),
             qPrintable(restore.err));
    QVERIFY(b.writes().isEmpty());
}

// Makes a clean backup as the reference, then repeats it twice with faults set: once with a
// hang-up among them, which must end in failure, and once with only faults that a retry can
// overcome, which must give the same registers.
void CliBackupEndToEndTest::spoiledRepliesAreRetried()
{
    const Controller c = start(37, {});
    const QStringList backup{"backup", "--patterns", "1-3", "-q"};
    QCOMPARE(CliProcess::run(backup + QStringList{"-o", path("clean.csv")} + c.port()).exitCode, 0);
    // Each "once" fault hits a different kind of request, so one run meets all of them and the
    // retry is tested for each kind.
    QVERIFY(c.sim->setFaults(
        {"once RSD cut 40", "once RPD short 1", "once RUP garbage 3", "once RTD hangup 100"}));
    // Each spoiled reply costs one time-out and one more request; a hang-up ends the backup.
    const CliResult hungUp =
        CliProcess::run(backup + QStringList{"-o", path("hung.csv")} + c.port());
    QCOMPARE(hungUp.exitCode, 2);
    // The replies before the hang-up were good or repaired by retries, but a partial backup must
    // not be left looking like a whole one.
    QVERIFY(!QFile::exists(path("hung.csv")));
    // The three faults used up in the last run are set again, with a station fault in place of the
    // hang-up.
    QVERIFY(c.sim->setFaults(
        {"once RSD cut 40", "once RPD short 1", "once RUP garbage 3", "once RSD station 002"}));
    const CliResult spoiled =
        CliProcess::run(backup + QStringList{"-o", path("spoiled.csv")} + c.port());
    QVERIFY2(spoiled.exitCode == 0, qPrintable(spoiled.err));
    // Only the register rows are compared, as the header carries the time the backup was made,
    // which differs between runs.
    QCOMPARE(registerRows(path("spoiled.csv")), registerRows(path("clean.csv")));
}

void CliBackupEndToEndTest::failedBackupLeavesNoFile()
{
    const Controller c = start(38, {});
    QFile old(path("old.csv"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the earlier backup\n");
    old.close();
    QVERIFY(c.sim->setFaults({"RSD noreply"}));
    const CliResult result = CliProcess::run(
        QStringList{"backup", "-o", path("old.csv"), "--patterns", "2", "--timeout", "300"} +
        c.port());
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, QStringLiteral("vq742-cli: station 1: backup: RSD pattern 2 segment 1: no "
                                        "reply within 300 ms; no file written\n"));
    QCOMPARE(fileBytes(path("old.csv")), QByteArray("the earlier backup\n"));
    // No temporary file left beside it either.
    QCOMPARE(QFileInfo(path("old.csv")).dir().entryList({"old.csv*"}, QDir::Files),
             QStringList{"old.csv"});
}

// The first controller supplies the file; the second gets six registers changed, and restoring
// them is cut off at the fifth. The second run keeps no record of the first: it compares the
// controller with the file again and writes what still differs.
void CliBackupEndToEndTest::interruptedRestoreResumes()
{
    const Controller a = start(39, {});
    const Controller b = start(40, {});
    const QStringList quiet{"-q", "--format", "csv"};
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--patterns", "1-4"} +
                             a.port() + quiet)
                 .exitCode,
             0);
    // The arguments are the address and then the value: user parameters 3 and 4, register 2 of
    // pattern 2, register 1 of pattern 4 segment 9, and texts 9 and 10.
    const QList<QStringList> changes = {{"wup", "3", "7"},        {"wup", "4", "7"},
                                        {"wpd", "2", "2", "3.5"}, {"wsd", "4", "9", "1", "10"},
                                        {"wtd", "9", "ONE"},      {"wtd", "10", "TWO"}};
    for (const QStringList &change : changes)
        QCOMPARE(CliProcess::run(QStringList{"write"} + change + b.port()).exitCode, 0);
    // The six preparing writes are in the record too; later lists start after them.
    const qsizetype before = b.writes().size();

    // The line goes away during the first text's write.
    QVERIFY(b.sim->setFaults({"once WTD hangup 5"}));
    const CliResult first =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + b.port() + quiet);
    QCOMPARE(first.exitCode, 2);
    // Register 9 counts as remaining because its write was never confirmed, even though the
    // controller did receive it.
    QVERIFY2(first.err.contains(QStringLiteral("4 of 6 registers written and verified, 2 remain: "
                                               "rtd register 9, rtd register 10")),
             qPrintable(first.err));
    const QList<QByteArray> firstWrites = b.writes().mid(before);
    QStringList firstRequests;
    for (const QByteArray &frame : firstWrites)
        firstRequests << requestText(frame);
    // Five requests were received for four verified registers: the last is the text write during
    // which the line went away. The text shown for a request stops after the first address field,
    // so WPD,0002 is pattern 2.
    QCOMPARE(firstRequests,
             (QStringList{"WUP,0003", "WUP,0004", "WPD,0002", "WSD,0004", "WTD,0009"}));

    QVERIFY(b.sim->clearFaults());
    const CliResult second =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + b.port() + quiet);
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    QStringList secondRequests;
    for (const QByteArray &frame : b.writes().mid(before + firstWrites.size()))
        secondRequests << requestText(frame);
    // Nothing verified before the hang-up is written again; the write under way when the line
    // went reached the controller, so it is found equal and not written either.
    QCOMPARE(secondRequests, QStringList{"WTD,0010"});
    // Exit code 0 from a live diff means that the controller now equals the file in every register
    // it holds, the unconfirmed text 9 included.
    QCOMPARE(
        CliProcess::run(QStringList{"diff", path("a.csv"), "--live"} + b.port() + quiet).exitCode,
        0);
}

void CliBackupEndToEndTest::ctrlCStopsARestoreBetweenWrites()
{
#ifndef Q_OS_UNIX
    QSKIP("Ctrl+C is sent as SIGINT");
#else
    const Controller a = start(42, {});
    // Paced at 9600 baud, the writes come slowly enough to be interrupted among them.
    const Controller b = start(43, {"--pace", "9600"});
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--what", "rup", "-q"} +
                             a.port())
                 .exitCode,
             0);
    for (int r = 1; r <= 40; ++r)
        QCOMPARE(CliProcess::run(QStringList{"write", "wup", QString::number(r), "3"} + b.port())
                     .exitCode,
                 0);
    const CliResult plan = CliProcess::run(QStringList{"diff", path("a.csv"), "--live", "--format",
                                                       "csv", "--settings", "9600,N,8,1"} +
                                           b.port());
    const qsizetype differing = differingKeys(plan.out).size();
    QVERIFY(differing > 20);
    const qsizetype before = b.writes().size();
    QProcess restore;
    restore.start(CliProcess::executablePath(),
                  QStringList{"restore", path("a.csv"), "--apply", "--settings", "9600,N,8,1", "-q",
                              "--format", "csv"} +
                      b.port());
    QVERIFY(restore.waitForStarted());
    const QDeadlineTimer deadline(60000);
    while (b.writes().size() < before + 5 && !deadline.hasExpired())
        QThread::msleep(20);
    QVERIFY(b.writes().size() >= before + 5);
    ::kill(pid_t(restore.processId()), SIGINT);
    QVERIFY(restore.waitForFinished(30000));
    QCOMPARE(restore.exitCode(), 2);
    const QString err = QString::fromUtf8(restore.readAllStandardError());
    QVERIFY2(err.startsWith(QStringLiteral("vq742-cli: station 1: restore stopped: interrupted; ")),
             qPrintable(err));
    const qsizetype interruptedAt = b.writes().size() - before;
    QVERIFY2(interruptedAt < differing, qPrintable(err));
    // Each write that went out was acknowledged, then read back before the count was told.
    QVERIFY2(err.contains(QStringLiteral("; %1 of %2 registers written and verified, %3 remain: ")
                              .arg(interruptedAt)
                              .arg(differing)
                              .arg(differing - interruptedAt)),
             qPrintable(err));
    // Run again, it writes only what the interrupted run left: each register once in all.
    const CliResult again = CliProcess::run(
        QStringList{"restore", path("a.csv"), "--apply", "--settings", "9600,N,8,1", "-q"} +
        b.port());
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QStringList written;
    for (const QByteArray &frame : b.writes().mid(before))
        written << requestText(frame);
    QCOMPARE(written.size(), differing);
    written.removeDuplicates();
    QCOMPARE(written.size(), differing);
#endif
}

// One simulator answers as stations 2 and 5. With several stations the -o path is a directory that
// the program creates, and each file is named after its station in three digits.
void CliBackupEndToEndTest::severalStationsGetAFileEach()
{
    const Controller c = start(41, {"--station", "2,5"});
    const CliResult result =
        CliProcess::run(QStringList{"backup", "--station", "2,5", "--what", "rrp", "-o",
                                    path("fleet"), "--format", "csv"} +
                        c.port());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(QDir(path("fleet")).entryList(QDir::Files),
             (QStringList{"station-002.csv", "station-005.csv"}));
    QVERIFY(fileBytes(path("fleet/station-005.csv")).contains("meta,,,,station,,5\r\n"));
    // Without --station, a file is compared with the station it was made from (1 is absent).
    const CliResult diff =
        CliProcess::run(QStringList{"diff", path("fleet/station-005.csv"), "--live"} + c.port());
    QVERIFY2(diff.exitCode == 0, qPrintable(diff.err));
}

// A pattern or a segment can be written register by register or as a whole in one request, and the
// restore is expected to pick the shorter way for each. Eleven registers are changed on the second
// controller, and four requests must put them back.
void CliBackupEndToEndTest::manyChangesGoInOneRequest()
{
    const Controller a = start(44, {});
    const Controller b = start(45, {});
    const QStringList quiet{"-q", "--format", "csv"};
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--what", "rpd,rsd",
                                         "--patterns", "8"} +
                             a.port() + quiet)
                 .exitCode,
             0);
    // Six registers of a pattern and three of a segment: one whole write is shorter than single
    // ones; two registers of another segment are not.
    QList<QStringList> changes;
    // Six registers of pattern 8 are changed, enough for one whole-pattern write.
    for (const char *reg : {"1", "2", "3", "4", "5", "10"})
        changes << QStringList{"wpd", "8", reg, "77"};
    // Three registers of segment 2 are already enough for a whole-segment write.
    for (const char *reg : {"3", "4", "5"})
        changes << QStringList{"wsd", "8", "2", reg, "2"};
    // Two registers of segment 3 are not, so these stay single writes, the last two in the
    // expected list.
    for (const char *reg : {"3", "4"})
        changes << QStringList{"wsd", "8", "3", reg, "2"};
    for (const QStringList &change : changes)
        QCOMPARE(CliProcess::run(QStringList{"write"} + change + b.port()).exitCode, 0);
    const qsizetype before = b.writes().size();
    const CliResult restore =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + b.port() + quiet);
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    // Letters and address fields; register 0000 is the whole pattern or segment.
    QStringList written;
    for (const QByteArray &frame : b.writes().mid(before)) {
        // The command letters start at offset 4 and the address fields at 7, each a comma and four
        // digits. WPD has pattern and register, 10 characters, and WSD has pattern, segment and
        // register, 15; the data after them is cut off.
        const int fields = frame.mid(4, 3) == "WPD" ? 2 : 3;
        written << QString::fromLatin1(frame.mid(4, 3) + frame.mid(7, 5 * fields));
    }
    QCOMPARE(written, (QStringList{"WPD,0008,0000", "WSD,0008,0002,0000", "WSD,0008,0003,0003",
                                   "WSD,0008,0003,0004"}));
    // A whole write also sends the registers that were not changed, so the live diff checks that
    // these too still match the file.
    QCOMPARE(
        CliProcess::run(QStringList{"diff", path("a.csv"), "--live"} + b.port() + quiet).exitCode,
        0);
}

// Through an RS-485 adapter that echoes every request, each command does what it does on a
// plain line: the same identification, the same backup row for row, the same restore.
void CliBackupEndToEndTest::echoingLineGivesTheSameRun()
{
    const Controller plain = start(44, {});
    const Controller echoing = start(45, {"--echo"});
    for (const Controller *c : {&plain, &echoing}) {
        const CliResult who = CliProcess::run(QStringList{"read", "who"} + c->port());
        QVERIFY2(who.exitCode == 0, qPrintable(who.err));
    }
    QCOMPARE(CliProcess::run(QStringList{"read", "who"} + echoing.port()).out,
             CliProcess::run(QStringList{"read", "who"} + plain.port()).out);
    const QStringList backup{"backup", "--patterns", "1-3", "-q"};
    for (const auto &[c, file] : {std::pair{&plain, "plain.csv"}, std::pair{&echoing, "echo.csv"}})
        QCOMPARE(CliProcess::run(backup + QStringList{"-o", path(file)} + c->port()).exitCode, 0);
    QCOMPARE(CliSimulators::withoutRunParameters(registerRows(path("echo.csv"))),
             CliSimulators::withoutRunParameters(registerRows(path("plain.csv"))));

    // A change written through the echo, then put back by a restore through it.
    QCOMPARE(
        CliProcess::run(QStringList{"write", "wpd", "2", "3", "4.5"} + echoing.port()).exitCode, 0);
    const qsizetype before = echoing.writes().size();
    const CliResult restore = CliProcess::run(
        QStringList{"restore", path("plain.csv"), "--apply", "--format", "csv"} + echoing.port());
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    QStringList written;
    for (const QByteArray &frame : echoing.writes().mid(before))
        written << requestText(frame);
    QCOMPARE(written, QStringList{"WPD,0002"});
    const CliResult again = CliProcess::run(
        QStringList{"diff", path("plain.csv"), "--live", "--format", "csv"} + echoing.port());
    QCOMPARE(CliSimulators::withoutRunParameters(differingKeys(again.out)), QStringList{});

    // An absent station behind the echo is absent, not a station that answers badly.
    const CliResult scan = CliProcess::run(
        QStringList{"scan", "--stations", "1-3", "--scan-timeout", "200", "--format", "csv"} +
        echoing.port());
    QVERIFY2(scan.exitCode == 0, qPrintable(scan.err));
    QCOMPARE(scan.out.count(u'\n'),
             CliProcess::run(QStringList{"scan", "--stations", "1-3", "--scan-timeout", "200",
                                         "--format", "csv"} +
                             plain.port())
                 .out.count(u'\n'));
    QVERIFY2(!scan.err.contains(QStringLiteral("station 2")), qPrintable(scan.err));
}

// An echo that differs from what was sent (a collision on the bus) is a line fault: retried
// as a spoiled reply is, and named when it lasts.
void CliBackupEndToEndTest::damagedEchoIsALineFault()
{
    const Controller c = start(46, {"--echo"});
    QVERIFY(c.sim->setFaults({"once RRP echo-damage"}));
    const CliResult retried =
        CliProcess::run(QStringList{"read", "rrp", "10", "--format", "csv"} + c.port());
    QVERIFY2(retried.exitCode == 0, qPrintable(retried.err));
    QVERIFY(c.sim->setFaults({"RRP echo-damage"}));
    const CliResult failed = CliProcess::run(QStringList{"read", "rrp", "10"} + c.port());
    QCOMPARE(failed.exitCode, 2);
    QVERIFY2(failed.err.contains(
                 QStringLiteral("line fault: the echo of the request differs from what was sent")),
             qPrintable(failed.err));
    QCOMPARE(failed.out, QString());
}
void CliBackupEndToEndTest::hostileFileIsRefusedInBoundedMemory_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<char>("filler");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("message");
    constexpr qint64 Filler = 127 * 1000 * 1000;
    const QString tooLong =
        QStringLiteral("line 4: a row of more than 65536 bytes; a backup's rows are far shorter");
    QTest::newRow("127 MB of commas on one line") << QByteArray() << ',' << QByteArray() << tooLong;
    QTest::newRow("a 127 MB field")
        << QByteArray("rup,,,1,\"") << 'x' << QByteArray("\",1,\r\n") << tooLong;
    // Empty lines are skipped, and counted.
    QTest::newRow("127 million empty lines")
        << QByteArray() << '\n'
        << QByteArray("rux,,,1,,1,\r\n")
        << QStringLiteral("line %1: unknown kind \"rux\"").arg(Filler + 4);
}

// A file built to exhaust memory, far larger than any backup but within the size a backup may
// have, is refused with its line before anything is sent, holding no more than a row's worth
// of it; and a diff of it says the same.
void CliBackupEndToEndTest::hostileFileIsRefusedInBoundedMemory()
{
    QFETCH(QByteArray, before);
    QFETCH(char, filler);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);
    const Controller c = start(48, {});
    const QString hostile = path(QStringLiteral("hostile.csv"));
    {
        QFile file(hostile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("kind,pattern,segment,register,name,raw,value\r\nmeta,,,,format,,2\r\n"
                           "meta,,,,firmware,,2.20\r\n" +
                           before) > 0);
        const QByteArray piece(1000 * 1000, filler);
        for (int i = 0; i < 127; ++i)
            QCOMPARE(file.write(piece), qint64(piece.size()));
        QCOMPARE(file.write(after), qint64(after.size()));
    }
    // What the program holds to compare a small file: the yardstick.
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("small.csv"), "--what", "rtd", "-q"} +
                             c.port())
                 .exitCode,
             0);
    qint64 smallKiB = -1;
    QCOMPARE(CliProcess::runMeasured(QStringList{"diff", path("small.csv"), "--live"} + c.port(),
                                     &smallKiB)
                 .exitCode,
             0);
    QVERIFY(smallKiB > 0);
    const QStringList commands[] = {{"restore", hostile, "--apply"}, {"diff", hostile, "--live"}};
    for (const QStringList &command : commands) {
        qint64 peakKiB = -1;
        const CliResult run = CliProcess::runMeasured(command + c.port(), &peakKiB);
        QCOMPARE(run.exitCode, 1);
        const QString written = command.first() == QLatin1String("restore")
                                    ? QStringLiteral("; nothing written")
                                    : QString();
        QCOMPARE(run.err, QStringLiteral("vq742-cli: %1: %2%3\n").arg(hostile, message, written));
#if !defined(__SANITIZE_ADDRESS__)
        // A row's worth and the pieces it is read in, far from the file's size; a sanitizer
        // keeps memory of its own.
        QVERIFY2(peakKiB > 0 && peakKiB <= smallKiB + 4096,
                 qPrintable(QStringLiteral("%1: %2 KiB at its peak, %3 KiB for a small file")
                                .arg(command.first())
                                .arg(peakKiB)
                                .arg(smallKiB)));
#endif
    }
    QVERIFY(QFile::remove(hostile));
    QCOMPARE(c.writes().size(), 0);
}

// Two files of different blocks: each block only one file has differs whole, a block both have
// differs where its values do.
void CliBackupEndToEndTest::diffOfTwoFilesPairsTheirBlocks()
{
    const Controller c = start(49, {});
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--what", "rup,rpd",
                                         "--patterns", "1,3", "-q"} +
                             c.port())
                 .exitCode,
             0);
    QCOMPARE(CliProcess::run(QStringList{"write", "wpd", "3", "5", "7"} + c.port()).exitCode, 0);
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("b.csv"), "--what", "rpd,rtd",
                                         "--patterns", "2,3", "-q"} +
                             c.port())
                 .exitCode,
             0);
    const CliResult diff =
        CliProcess::run({"diff", path("a.csv"), path("b.csv"), "--format", "csv", "-q"});
    QCOMPARE(diff.exitCode, 3);
    // Every user parameter and pattern 1 only in A, pattern 2 only in B, pattern 3's change,
    // every text only in B: in key order.
    QStringList want;
    for (int r = 1; r <= 512; ++r)
        want << QStringLiteral("rup,,,%1").arg(r);
    for (const int p : {1, 2}) {
        for (int r = 1; r <= 81; ++r)
            want << QStringLiteral("rpd,%1,,%2").arg(p).arg(r);
    }
    want << "rpd,3,,5";
    for (int r = 1; r <= 111; ++r)
        want << QStringLiteral("rtd,,,%1").arg(r);
    QCOMPARE(differingKeys(diff.out), want);
}

QTEST_GUILESS_MAIN(CliBackupEndToEndTest)
#include "CliBackupEndToEndTest.moc"
