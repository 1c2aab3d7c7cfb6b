#include "CliProcess.h"
#include "SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {
// One simulator with its request log.
struct Controller
{
    std::shared_ptr<SimulatorProcess> sim;
    QString log;
    QStringList port() const { return {QStringLiteral("--port"), sim->linkPath()}; }
    QList<QByteArray> writes() const { return CliProcess::simulatorWrites(log); }
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A backup's register rows, header rows left out: the date and port may differ.
QList<QByteArray> registerRows(const QString &path)
{
    QList<QByteArray> rows;
    for (const QByteArray &line : fileBytes(path).split('\n')) {
        if (!line.isEmpty() && !line.startsWith("meta,"))
            rows << line;
    }
    return rows;
}

// "kind,pattern,segment,register" of each CSV row a diff or restore printed.
QStringList differingKeys(const QString &out)
{
    QStringList keys;
    const QStringList lines = out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        keys << lines[i].section(QLatin1Char(','), 0, 3);
    return keys;
}

// Run parameters are the run's state, not configuration: the run time counts while the
// chamber runs, so two backups of one controller differ there.
template <typename List> List withoutRunParameters(List rows)
{
    rows.removeIf([](const auto &row) { return row.startsWith("rrp,"); });
    return rows;
}

// The letters and first address field of a logged request, e.g. "WUP,0003".
QString requestText(const QByteArray &frame)
{
    return QString::fromLatin1(frame.mid(4, 3) + frame.mid(7, 5));
}
} // namespace

// Backup, diff and restore on the real binary against simulators: the round trip is exact for
// both pattern limits, a bad file or another firmware writes nothing, spoiled replies are
// retried, a failed backup leaves no file, and an interrupted restore resumes without writing
// again what it had verified.
class CliBackupEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTripIsExact_data();
    void roundTripIsExact();
    void runParametersAreNeverWritten();
    void badFileWritesNothing_data();
    void badFileWritesNothing();
    void otherFirmwareIsRefused_data();
    void otherFirmwareIsRefused();
    void spoiledRepliesAreRetried();
    void failedBackupLeavesNoFile();
    void interruptedRestoreResumes();
    void ctrlCStopsARestoreBetweenWrites();
    void severalStationsGetAFileEach();
    void manyChangesGoInOneRequest();

private:
    Controller start(int port, const QStringList &arguments);
    QString path(const QString &name) const { return m_folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_folder;
    QList<Controller> m_controllers;
};

void CliBackupEndToEndTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void CliBackupEndToEndTest::cleanup()
{
    m_controllers.clear();
    m_folder.reset();
}

Controller CliBackupEndToEndTest::start(int port, const QStringList &arguments)
{
    Controller c;
    c.sim = std::make_shared<SimulatorProcess>(m_folder->path(), port,
                                               QStringList{"--pace", "off", "-v"} + arguments);
    c.log = path(QStringLiteral("sim%1.log").arg(port));
    c.sim->setErrorFile(c.log);
    if (!c.sim->start())
        QTest::qFail("the simulator did not start", __FILE__, __LINE__);
    m_controllers.append(c);
    return c;
}

void CliBackupEndToEndTest::roundTripIsExact_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::newRow("2.20: 100 patterns") << "2.20";
    QTest::newRow("1.60: 300 patterns") << "1.60";
}

void CliBackupEndToEndTest::roundTripIsExact()
{
    QFETCH(QString, firmware);
    const Controller a = start(31, {"--firmware", firmware});
    const Controller b = start(32, {"--firmware", firmware});
    const QStringList csv{"--format", "csv", "-q"};

    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv")} + a.port() + csv).exitCode,
             0);
    // The other chamber's set-up differs in a register of every kind.
    const QList<QStringList> changes = {{"wup", "3", "7"},
                                        {"wpd", "7", "2", "3.5"},
                                        {"wsd", "5", "9", "1", "-12.25"},
                                        {"wtd", "12", "CHANGED"}};
    for (const QStringList &change : changes)
        QCOMPARE(CliProcess::run(QStringList{"write"} + change + b.port()).exitCode, 0);

    const CliResult diff =
        CliProcess::run(QStringList{"diff", path("a.csv"), "--live"} + b.port() + csv);
    QCOMPARE(diff.exitCode, 3);
    QCOMPARE(withoutRunParameters(differingKeys(diff.out)),
             (QStringList{"rup,,,3", "rpd,7,,2", "rsd,5,9,1", "rtd,,,12"}));

    const qsizetype writesBefore = b.writes().size();
    const CliResult restore =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + b.port() + csv);
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    QCOMPARE(restore.err, QStringLiteral("station 1: 4 registers written and verified\n"));
    // Only what differed was written, one request each.
    QStringList written;
    for (const QByteArray &frame : b.writes().mid(writesBefore))
        written << requestText(frame);
    QCOMPARE(written, (QStringList{"WUP,0003", "WPD,0007", "WSD,0005", "WTD,0012"}));

    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("b.csv")} + b.port() + csv).exitCode,
             0);
    const CliResult again =
        CliProcess::run({"diff", path("a.csv"), path("b.csv"), "--format", "csv"});
    QVERIFY(withoutRunParameters(differingKeys(again.out)).isEmpty());
    const QList<QByteArray> rowsA = registerRows(path("a.csv"));
    QCOMPARE(withoutRunParameters(registerRows(path("b.csv"))), withoutRunParameters(rowsA));
    // Every register of every pattern and segment up to the firmware's limit.
    const int patterns = firmware == QLatin1String("2.20") ? 100 : 300;
    QCOMPARE(rowsA.count(), 1 + (firmware == QLatin1String("2.20") ? 13 + 512 : 16 + 392) +
                                patterns * 81 + patterns * 100 * 29 + patterns + 11);
    QVERIFY(a.writes().isEmpty());
}

void CliBackupEndToEndTest::runParametersAreNeverWritten()
{
    const Controller c = start(33, {});
    const QStringList csv{"--format", "csv", "-q"};
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--what", "rrp,rtd"} +
                             c.port() + csv)
                 .exitCode,
             0);
    QCOMPARE(CliProcess::run(QStringList{"write", "wrp", "12", "30"} + c.port()).exitCode, 0);
    const CliResult diff =
        CliProcess::run(QStringList{"diff", path("a.csv"), "--live"} + c.port() + csv);
    QCOMPARE(diff.exitCode, 3);
    QCOMPARE(differingKeys(diff.out), QStringList{"rrp,,,12"});
    const CliResult restore =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + c.port() + csv);
    QCOMPARE(restore.exitCode, 0);
    QCOMPARE(c.writes().size(), 1);
}

void CliBackupEndToEndTest::badFileWritesNothing_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("message");
    // Line 14 is the first user parameter's: heading, 12 header rows, then the registers.
    QTest::newRow("unknown kind") << QByteArray("rup,,,1,") << QByteArray("rux,,,1,")
                                  << "line 14: unknown kind \"rux\"";
    QTest::newRow("register out of range") << QByteArray("rup,,,1,") << QByteArray("rup,,,600,")
                                           << "line 14: rup register \"600\" out of range (1 ~ 512 "
                                              "for firmware 2.20)";
    QTest::newRow("raw not a 16-bit number")
        << QByteArray("rup,,,2,User parameter 2 (-100.00 ~ 555.35),")
        << QByteArray("rup,,,2,User parameter 2 (-100.00 ~ 555.35),70000")
        << "line 15: raw value \"7000012250\" is not a 16-bit "
           "number";
    QTest::newRow("text over 29 bytes")
        << QByteArray("rtd,,,1,DI Name 1,") << QByteArray("rtd,,,1,DI Name 1,4142")
        << "line 526: text of 31 bytes; a text holds at most 29";
    QTest::newRow("duplicate row")
        << QByteArray("rup,,,3,") << QByteArray("rup,,,2,") << "line 16: duplicate of line 15";
}

void CliBackupEndToEndTest::badFileWritesNothing()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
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

void CliBackupEndToEndTest::spoiledRepliesAreRetried()
{
    const Controller c = start(37, {});
    const QStringList backup{"backup", "--patterns", "1-3", "-q"};
    QCOMPARE(CliProcess::run(backup + QStringList{"-o", path("clean.csv")} + c.port()).exitCode, 0);
    QVERIFY(c.sim->setFaults(
        {"once RSD cut 40", "once RPD short 1", "once RUP garbage 3", "once RTD hangup 100"}));
    // Each spoiled reply costs one time-out and one more request; a hang-up ends the backup.
    const CliResult hungUp =
        CliProcess::run(backup + QStringList{"-o", path("hung.csv")} + c.port());
    QCOMPARE(hungUp.exitCode, 2);
    QVERIFY(!QFile::exists(path("hung.csv")));
    QVERIFY(c.sim->setFaults(
        {"once RSD cut 40", "once RPD short 1", "once RUP garbage 3", "once RSD station 002"}));
    const CliResult spoiled =
        CliProcess::run(backup + QStringList{"-o", path("spoiled.csv")} + c.port());
    QVERIFY2(spoiled.exitCode == 0, qPrintable(spoiled.err));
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
        QStringList{"backup", "-o", path("old.csv"), "--patterns", "2", "--timeout", "100"} +
        c.port());
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, QStringLiteral("vq742-cli: station 1: backup: RSD pattern 2 segment 1: no "
                                        "reply within 100 ms; no file written\n"));
    QCOMPARE(fileBytes(path("old.csv")), QByteArray("the earlier backup\n"));
    // No temporary file left beside it either.
    QCOMPARE(QDir(m_folder->path()).entryList({"old.csv*"}, QDir::Files), QStringList{"old.csv"});
}

void CliBackupEndToEndTest::interruptedRestoreResumes()
{
    const Controller a = start(39, {});
    const Controller b = start(40, {});
    const QStringList quiet{"-q", "--format", "csv"};
    QCOMPARE(CliProcess::run(QStringList{"backup", "-o", path("a.csv"), "--patterns", "1-4"} +
                             a.port() + quiet)
                 .exitCode,
             0);
    const QList<QStringList> changes = {{"wup", "3", "7"},        {"wup", "4", "7"},
                                        {"wpd", "2", "2", "3.5"}, {"wsd", "4", "9", "1", "10"},
                                        {"wtd", "9", "ONE"},      {"wtd", "10", "TWO"}};
    for (const QStringList &change : changes)
        QCOMPARE(CliProcess::run(QStringList{"write"} + change + b.port()).exitCode, 0);
    const qsizetype before = b.writes().size();

    // The line goes away during the first text's write.
    QVERIFY(b.sim->setFaults({"once WTD hangup 5"}));
    const CliResult first =
        CliProcess::run(QStringList{"restore", path("a.csv"), "--apply"} + b.port() + quiet);
    QCOMPARE(first.exitCode, 2);
    QVERIFY2(first.err.contains(QStringLiteral("4 of 6 registers written and verified, 2 remain: "
                                               "rtd register 9, rtd register 10")),
             qPrintable(first.err));
    const QList<QByteArray> firstWrites = b.writes().mid(before);
    QStringList firstRequests;
    for (const QByteArray &frame : firstWrites)
        firstRequests << requestText(frame);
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
    for (const char *reg : {"1", "2", "3", "4", "5", "10"})
        changes << QStringList{"wpd", "8", reg, "77"};
    for (const char *reg : {"3", "4", "5"})
        changes << QStringList{"wsd", "8", "2", reg, "2"};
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
        const int fields = frame.mid(4, 3) == "WPD" ? 2 : 3;
        written << QString::fromLatin1(frame.mid(4, 3) + frame.mid(7, 5 * fields));
    }
    QCOMPARE(written, (QStringList{"WPD,0008,0000", "WSD,0008,0002,0000", "WSD,0008,0003,0003",
                                   "WSD,0008,0003,0004"}));
    QCOMPARE(
        CliProcess::run(QStringList{"diff", path("a.csv"), "--live"} + b.port() + quiet).exitCode,
        0);
}

QTEST_GUILESS_MAIN(CliBackupEndToEndTest)
#include "CliBackupEndToEndTest.moc"
