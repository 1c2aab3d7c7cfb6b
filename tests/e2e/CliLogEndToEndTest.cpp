// vq742-cli log, plot and the MQTT messages, as a technician runs them: the real program on a
// pseudo-terminal to the simulator, a real broker on loopback, a subscriber that keeps every
// message; and the files they write, moved, emptied or on a full disk as in a real system.
#include "ChildProcess.h"
#include "MosquittoBroker.h"
#include "MqttRecorder.h"
#include "SimulatorProcess.h"
#include "SmallDisk.h"
#include "logging/LogRow.h"
#include "logging/RunRecord.h"
#include "plot/RunPlot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <tuple>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#ifndef VQ742_CLI_PATH
#define VQ742_CLI_PATH ""
#endif

class CliLogEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void everyRowReachesTheBrokerOnceThroughARestart();
    void pulledAdapterGivesPortLostRowsAndLoggingResumes();
    void existingLogIsAppendedToAndCtrlCEndsAfterTheRow();
    void plotOfTheRun();
    void brokerLoginFromAFileOrTheEnvironment();
    void echoingLineLogsAsAPlainOne();
    void movedDeletedOrEmptiedFileIsFollowed_data();
    void movedDeletedOrEmptiedFileIsFollowed();
    void hangupReopensTheFileAndTheLogGoesOn();
    void fullDiskIsSaidOnceAndWritingResumes_data();
    void fullDiskIsSaidOnceAndWritingResumes();
    void backupOntoAFullDiskSaysWhyAndKeepsTheOldFile_data();
    void backupOntoAFullDiskSaysWhyAndKeepsTheOldFile();
    void onlyRegularFilesAreTaken_data();
    void onlyRegularFilesAreTaken();
    void signalEndsTheLogAsleepBetweenPolls_data();
    void signalEndsTheLogAsleepBetweenPolls();
    void aFileEachDayFromLocalMidnight();
    void linesForTheJournal_data();
    void linesForTheJournal();
};

namespace {
// One line of the log, cut at the commas. cells keeps the whole line, so the time is cells[0], the
// station cells[1], the first value cells[2], and the status comes last.
struct CsvRow
{
    QString time;
    int station = 0;
    QString status;
    QStringList cells;
};

// Reads the header off first, so it is never among the rows. A file that cannot be opened gives an
// empty list, which the callers notice by the number of rows.
QList<CsvRow> readLog(const QString &path, QString *header = nullptr)
{
    QList<CsvRow> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QString first = QString::fromUtf8(file.readLine()).trimmed();
    if (header)
        *header = first;
    while (!file.atEnd()) {
        const QStringList cells = QString::fromUtf8(file.readLine()).trimmed().split(u',');
        // split() gives at least one element even for an empty line, so front() and last() have
        // something to return. value(1) gives an empty string where there is no second cell, and
        // the station is then 0.
        rows.append({cells.front(), cells.value(1).toInt(), cells.last(), cells});
    }
    return rows;
}

QString cliPath()
{
    return QStringLiteral(VQ742_CLI_PATH);
}

// Runs the program with its output kept; returns once it has started.
void startCli(QProcess &process, const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    ChildProcess::diesWithTest(process);
    process.start(cliPath(), arguments);
    QVERIFY(process.waitForStarted());
}

bool finished(QProcess &process, int timeoutMs)
{
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return true;
}

// Waits until `done` holds, keeping what the program says on standard error meanwhile.
bool waitFor(QProcess &process, QByteArray &said, const std::function<bool()> &done)
{
    return QTest::qWaitFor(
        [&] {
            said += process.readAllStandardError();
            return done();
        },
        15000);
}

QString noSpaceText()
{
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
}

// The picture of a log, drawn by vq742-cli plot: its exit code and what it said.
std::pair<int, QByteArray> plotOf(const QString &log, const QString &picture)
{
    QProcess plot;
    startCli(plot, {"plot", log, "-o", picture});
    if (!finished(plot, 20000))
        return {-1, "plot did not end"};
    return {plot.exitCode(), plot.readAllStandardError()};
}
} // namespace

void CliLogEndToEndTest::everyRowReachesTheBrokerOnceThroughARestart()
{
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--station", "1,2", "--baud", "115200"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());
    auto recorder = std::make_unique<MqttRecorder>(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(recorder->start());

    const QString log = dir.filePath("run.csv");
    QProcess cli;
    startCli(cli, {"log", "--port", sim.linkPath(), "--station", "1,2", "--interval", "200ms",
                   "--duration", "7s", "-o", log, "--mqtt", broker.address(), "--topic",
                   "lab/chamber3"});
    // The broker stops between rows: right after the subscriber has seen the second station's
    // row of a slot, the last of that poll, well before the next slot 200 ms later. A broker
    // stopped while it holds a row it has acknowledged but not passed on loses that row for
    // its subscribers, which no client can help.
    QThread::msleep(2000);
    const QString lastOfSlot = QStringLiteral("lab/chamber3/2/present");
    const qsizetype seen = recorder->payloads(lastOfSlot).size();
    QVERIFY(QTest::qWaitFor([&] { return recorder->payloads(lastOfSlot).size() > seen; }, 5000));
    broker.stop();
    QList<MqttRecorder::Message> received = recorder->messages();
    recorder.reset();
    QThread::msleep(1500);
    // The restarted broker knows nothing of the time before; a subscriber is there before the
    // log tries again.
    QVERIFY(broker.start());
    MqttRecorder after(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(after.start());
    QVERIFY(finished(cli, 30000));
    received += after.messages();
    const auto payloads = [&](const QString &topic) {
        QList<QByteArray> found;
        for (const MqttRecorder::Message &message : received) {
            if (message.topic == topic && !message.retained)
                found.append(message.payload);
        }
        return found;
    };
    const QByteArray errors = cli.readAllStandardError();
    QVERIFY2(cli.exitCode() == 0, errors.constData());
    QVERIFY2(errors.contains("MQTT away"), errors.constData());
    QVERIFY2(errors.contains("0 waiting, 0 dropped"), errors.constData());

    const QList<CsvRow> rows = readLog(log);
    QVERIFY(rows.size() >= 40);
    for (const int station : {1, 2}) {
        QStringList logged;
        for (const CsvRow &row : rows) {
            if (row.station == station) {
                QCOMPARE(row.status, QStringLiteral("ok"));
                logged.append(row.time);
            }
        }
        QStringList published;
        for (const QByteArray &payload :
             payloads(QStringLiteral("lab/chamber3/%1/present").arg(station))) {
            const QJsonObject object = QJsonDocument::fromJson(payload).object();
            QCOMPARE(object.value("station").toInt(), station);
            published.append(object.value("time").toString());
        }
        // Every row once, in order: nothing lost, nothing doubled.
        QCOMPARE(published, logged);
    }
    // The values agree too: the last row of station 1 against its message.
    const CsvRow &last = rows.last();
    const QJsonObject message =
        QJsonDocument::fromJson(
            payloads(QStringLiteral("lab/chamber3/%1/present").arg(last.station)).last())
            .object();
    QCOMPARE(QString::number(message.value("T.PV").toDouble(), 'f', 2), last.cells[3]);
    QCOMPARE(QString::number(message.value("H.SV").toDouble(), 'f', 1), last.cells[5]);
    const QList<QByteArray> state = payloads(QStringLiteral("lab/chamber3/state"));
    QVERIFY(!state.isEmpty());
    QCOMPARE(state.first(), QByteArray("online"));
    QCOMPARE(state.last(), QByteArray("offline"));
}

void CliLogEndToEndTest::pulledAdapterGivesPortLostRowsAndLoggingResumes()
{
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttRecorder recorder(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(recorder.start());
    const QString log = dir.filePath("run.csv");
    const QString picture = dir.filePath("run.png");
    QProcess cli;
    startCli(cli, {"log", "--port", sim.linkPath(), "--interval", "250ms", "--duration", "8s", "-o",
                   log, "--plot", picture, "--mqtt", broker.address(), "--topic", "lab/c1"});
    // At 250 ms this is time for about six good polls; the check further down needs three.
    QThread::msleep(1500);
    // The adapter is pulled in the middle of a reply.
    QVERIFY(sim.setFaults({"once RCV hangup 20"}));
    QVERIFY(finished(cli, 30000));
    const QByteArray errors = cli.readAllStandardError();
    QVERIFY2(cli.exitCode() == 0, errors.constData());
    // The program must have found the port again by itself, since it was started only once.
    QVERIFY2(errors.contains("is back"), errors.constData());

    const QList<CsvRow> rows = readLog(log);
    QStringList statuses;
    for (const CsvRow &row : rows)
        statuses.append(row.status);
    // The first and last lost row enclose the gap. The loop below then wants every row between
    // them lost and every other one ok, so a second gap would fail the test.
    const qsizetype firstLost = statuses.indexOf(QStringLiteral("port lost"));
    const qsizetype lastLost = statuses.lastIndexOf(QStringLiteral("port lost"));
    // This also catches -1, for a run in which no row was lost, before the number is used as an
    // index.
    QVERIFY2(firstLost > 2, qPrintable(statuses.join(u' ')));
    // Ok before, `port lost` at the interval while the port is away (it is tried again every
    // 3 s), then ok again until the end.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString expected =
            i < firstLost || i > lastLost ? QStringLiteral("ok") : QStringLiteral("port lost");
        QCOMPARE(statuses[i], expected);
        if (expected != QLatin1String("ok")) {
            // Leaves out the time, the station and the status: of n cells, the n - 3 that start at
            // index 2 are the values.
            for (const QString &cell : rows[i].cells.mid(2, rows[i].cells.size() - 3))
                QVERIFY(cell.isEmpty());
        }
    }
    // At least five lost rows. A retry after 3 s at 250 ms a row gives about twelve, so this still
    // holds if the port is back sooner.
    QVERIFY2(lastLost - firstLost >= 4, qPrintable(statuses.join(u' ')));
    // At least four good rows after the gap, which also makes sure that row lastLost + 1 exists
    // for the picture below.
    QVERIFY2(rows.size() - lastLost > 4, qPrintable(statuses.join(u' ')));
    // The first lost row is passed over, as its poll is the one that met the hang-up. The two
    // after it show that rows keep coming at the interval, give or take 50 ms, while there is no
    // port to ask.
    const QDateTime lost1 = QDateTime::fromString(rows[firstLost + 1].time, Qt::ISODateWithMs);
    const QDateTime lost2 = QDateTime::fromString(rows[firstLost + 2].time, Qt::ISODateWithMs);
    QVERIFY(std::abs(lost1.msecsTo(lost2) - 250) < 50);

    // The broker has every row, the lost ones too, with the same time and status.
    const QList<QByteArray> published = recorder.payloads(QStringLiteral("lab/c1/1/present"));
    // The loop below uses one index for both lists, so their lengths have to agree first.
    QCOMPARE(published.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject object = QJsonDocument::fromJson(published[i]).object();
        QCOMPARE(object.value("time").toString(), rows[i].time);
        QCOMPARE(object.value("status").toString(), rows[i].status);
    }

    // The picture log --plot left: the run's curves where the rows say, nothing drawn while
    // the port was away.
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const std::optional<RunRecord> record = readRunRecord(file, 1, &error);
    QVERIFY2(record, qPrintable(error));
    // Built from the same log and at the same size as the picture, this plot has the same axes.
    // Its xAt() and plotArea() therefore say where to look in the file the program wrote.
    const RunPlot plot(*record, QSize(1200, 600));
    const QImage image(picture);
    QCOMPARE(image.size(), QSize(1200, 600));
    // Whether a pixel is close to the colour of any series, with the three channel differences
    // adding up to 60 at most.
    const auto series = [](QRgb pixel) {
        for (int s = 0; s < RunPlot::SeriesCount; ++s) {
            const QColor c = RunPlot::colour(RunPlot::Series(s));
            if (std::abs(qRed(pixel) - c.red()) + std::abs(qGreen(pixel) - c.green()) +
                    std::abs(qBlue(pixel) - c.blue()) <=
                60)
                return true;
        }
        return false;
    };
    const auto x = [&](qsizetype row) {
        return plot.xAt(
            QDateTime::fromString(rows[row].time, Qt::ISODateWithMs).toMSecsSinceEpoch());
    };
    const QRectF area = plot.plotArea();
    // From the last good row before the gap to the first one after it, less a few pixels at either
    // end for the width of the line.
    for (int column = int(x(firstLost - 1)) + 4; column < int(x(lastLost + 1)) - 3; ++column) {
        for (int y = int(area.top()) + 2; y < int(area.bottom()) - 1; ++y)
            QVERIFY2(!series(image.pixel(column, y)), qPrintable(QString::number(column)));
    }
    // Drawn at the edges of the gap and of the run (where the frame lies over the last pixel).
    for (const qsizetype row : {qsizetype(1), firstLost - 1, lastLost + 1, rows.size() - 1}) {
        bool drawn = false;
        // The first and last rows fall on or next to the frame, so the column is moved to at least
        // 2 pixels inside it.
        const int at = std::clamp(int(x(row)), int(area.left()) + 2, int(area.right()) - 2);
        for (int y = int(area.top()); y < int(area.bottom()) && !drawn; ++y)
            drawn = series(image.pixel(at, y));
        QVERIFY2(drawn, qPrintable(rows[row].time));
    }
}

void CliLogEndToEndTest::existingLogIsAppendedToAndCtrlCEndsAfterTheRow()
{
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--firmware", "1.60", "--baud", "115200"});
    QVERIFY(sim.start());
    const QString log = dir.filePath("run.csv");
    const QStringList arguments{"log",        "--port", sim.linkPath(), "--interval", "100ms",
                                "--duration", "1s",     "-o",           log};
    QProcess first;
    startCli(first, arguments);
    QVERIFY(finished(first, 20000));
    QCOMPARE(first.exitCode(), 0);
    // Ten slots in the second, the first at the start, each poll well inside its slot.
    const QByteArray summary = first.readAllStandardError();
    QVERIFY2(summary.contains("10 polls, 10 rows to " + log.toUtf8() + ", 0 polls skipped"),
             summary.constData());
    const qsizetype firstRows = readLog(log).size();
    QCOMPARE(firstRows, 10);

    QProcess second;
    // Without --duration this run goes on until the signal. The 800 ms are time for about eight
    // rows, of which the check further down needs four.
    startCli(second, {"log", "--port", sim.linkPath(), "--interval", "100ms", "-o", log});
    QThread::msleep(800);
    ::kill(pid_t(second.processId()), SIGINT);
    QVERIFY(finished(second, 10000));
    // A program that the signal itself had ended would be reported as CrashExit. A normal exit
    // with code 0 shows that it caught the signal and finished by its own path.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains("rows to " + log.toUtf8()));

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read as raw bytes because readLog() trims each line and would hide a missing line end after
    // the last row.
    const QByteArray bytes = file.readAll();
    // One header, both runs' rows, and the last row whole.
    QCOMPARE(bytes.count("time,station,"), 1);
    QVERIFY(bytes.endsWith(",ok\n"));
    QString header;
    const QList<CsvRow> rows = readLog(log, &header);
    QVERIFY(rows.size() > firstRows + 3);
    for (const CsvRow &row : rows) {
        QCOMPARE(row.status, QStringLiteral("ok"));
        // A header with n commas names n + 1 columns, and each row must have as many cells, even
        // where they are empty.
        QCOMPARE(row.cells.size(), header.count(u',') + 1);
        // Firmware 1.60 sends the short reply: no run-pattern rows.
        QVERIFY(row.cells[header.split(u',').indexOf(QStringLiteral("RPTN"))].isEmpty());
        // A column the short reply does carry, so the empty cell above is not simply the sign of
        // an empty row.
        QVERIFY(!row.cells[header.split(u',').indexOf(QStringLiteral("SFTM"))].isEmpty());
    }
}

void CliLogEndToEndTest::plotOfTheRun()
{
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200"});
    QVERIFY(sim.start());
    const QString log = dir.filePath("run.csv");
    const QString during = dir.filePath("during.png");
    QProcess cli;
    startCli(cli, {"log", "--port", sim.linkPath(), "--interval", "100ms", "--duration", "2s", "-o",
                   log, "--plot", during});
    QVERIFY(finished(cli, 20000));
    QCOMPARE(cli.exitCode(), 0);
    // log --plot leaves the picture of the whole run when it ends.
    QCOMPARE(QImage(during).size(), QSize(1200, 600));

    // The suffix of the output name decides the format. Both pictures come from the same finished
    // log, and --size takes the place of the default checked above.
    for (const QString &name : {QStringLiteral("run.png"), QStringLiteral("run.svg")}) {
        QProcess plot;
        startCli(plot, {"plot", log, "-o", dir.filePath(name), "--size", "800x400"});
        QVERIFY(finished(plot, 20000));
        QVERIFY2(plot.exitCode() == 0, plot.readAllStandardError().constData());
    }
    QCOMPARE(QImage(dir.filePath("run.png")).size(), QSize(800, 400));
    QFile svg(dir.filePath("run.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    // The start of the plot's title, which an SVG holds as readable text.
    QVERIFY(svg.readAll().contains("Station 1: "));

    QProcess refused;
    // A log that does not exist must give exit code 1 and a message that begins with the program's
    // name.
    startCli(refused, {"plot", dir.filePath("missing.csv"), "-o", dir.filePath("x.png")});
    QVERIFY(finished(refused, 20000));
    QCOMPARE(refused.exitCode(), 1);
    QVERIFY(refused.readAllStandardError().startsWith("vq742-cli: "));
}

void CliLogEndToEndTest::brokerLoginFromAFileOrTheEnvironment()
{
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    // The login is set up before the broker starts, so it holds from the first connection on.
    QVERIFY(broker.requireLogin(QStringLiteral("logger"), QStringLiteral("s3cret")));
    QVERIFY(broker.start());
    const QString passwordFile = dir.filePath("password");
    QFile file(passwordFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file ends in a line break, as one written with an editor does. The login works only if
    // the program does not take the line break for a part of the password.
    file.write("s3cret\n");
    // Closing writes out what QFile still holds in its buffer, before the program reads the file.
    file.close();
    const QStringList arguments{"log",
                                "--port",
                                sim.linkPath(),
                                "--interval",
                                "200ms",
                                "--duration",
                                "1s",
                                "-o",
                                dir.filePath("run.csv"),
                                "--mqtt",
                                broker.address(),
                                "--topic",
                                "lab/c1",
                                "--mqtt-user",
                                "logger"};
    // The ways to give the password: by file, by environment, and by environment with a wrong one.
    // letIn says whether the broker accepts it.
    const struct
    {
        QStringList extra;
        QByteArray environment;
        bool letIn;
    } cases[] = {
        {{"--mqtt-password-file", passwordFile}, QByteArray(), true},
        {{}, "s3cret", true},
        {{}, "guess", false},
    };
    for (const auto &c : cases) {
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program would inherit this variable from the shell that runs the tests, and the file
        // case could then pass for the wrong reason.
        environment.remove(QStringLiteral("VQ742_MQTT_PASSWORD"));
        if (!c.environment.isEmpty())
            environment.insert(QStringLiteral("VQ742_MQTT_PASSWORD"),
                               QString::fromLatin1(c.environment));
        cli.setProcessEnvironment(environment);
        // All three runs append to the same run.csv. That does no harm here, as only the exit code
        // and standard error are looked at.
        startCli(cli, arguments + c.extra);
        QVERIFY(finished(cli, 30000));
        const QByteArray errors = cli.readAllStandardError();
        // This holds for the wrong password too: a broker that refuses the login must not make the
        // logging itself fail.
        QVERIFY2(cli.exitCode() == 0, errors.constData());
        // Compared with letIn instead of simply required, so the refused case must not show the
        // message. In the same way its rows must still be waiting at the end.
        QVERIFY2(errors.contains("MQTT connected") == c.letIn, errors.constData());
        QVERIFY2(errors.contains("0 waiting") == c.letIn, errors.constData());
        // The password is never said.
        QVERIFY(!errors.contains("s3cret"));
    }
}

// The same log through an RS-485 adapter that echoes every request as through a plain line:
// every poll a good row, the first one (which also asks WHO) included.
void CliLogEndToEndTest::echoingLineLogsAsAPlainOne()
{
    QTemporaryDir dir;
    SimulatorProcess plain(dir.path(), 1, {"--baud", "115200"});
    SimulatorProcess echoing(dir.path(), 2, {"--baud", "115200", "--echo"});
    QVERIFY(plain.start());
    QVERIFY(echoing.start());
    QProcess plainLog;
    QProcess echoLog;
    for (const auto &[cli, sim, name] :
         {std::tuple{&plainLog, &plain, "plain.csv"}, std::tuple{&echoLog, &echoing, "echo.csv"}})
        startCli(*cli, {"log", "--port", sim->linkPath(), "--interval", "100ms", "--duration", "1s",
                        "-o", dir.filePath(name)});
    // A poll on a busy machine may miss its slot, so each run says how many it made: a row for
    // every one of them.
    static const QRegularExpression summary(QStringLiteral("(\\d+) polls, (\\d+) rows to "));
    for (QProcess *cli : {&plainLog, &echoLog}) {
        QVERIFY(finished(*cli, 20000));
        QCOMPARE(cli->exitCode(), 0);
        const QRegularExpressionMatch said =
            summary.match(QString::fromUtf8(cli->readAllStandardError()));
        QVERIFY(said.hasMatch());
        QCOMPARE(said.captured(2), said.captured(1));
        QVERIFY(said.captured(1).toInt() >= 5);
    }
    const QList<CsvRow> rows = readLog(dir.filePath("echo.csv"));
    const QList<CsvRow> plainRows = readLog(dir.filePath("plain.csv"));
    QVERIFY(!rows.isEmpty());
    QVERIFY(!plainRows.isEmpty());
    for (const QList<CsvRow> *log : {&rows, &plainRows}) {
        for (const CsvRow &row : *log) {
            QCOMPARE(row.status, QStringLiteral("ok"));
            QCOMPARE(row.cells.size(), plainRows.first().cells.size());
        }
    }
}

// logrotate's create mode (with or without the new file made), a clean-up job and
// copytruncate: the rows go on in the file at the path, which begins with the header, and the
// summary says where each went.
void CliLogEndToEndTest::movedDeletedOrEmptiedFileIsFollowed_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("moved") << "move";
    QTest::newRow("moved, an empty file made at its path") << "create";
    QTest::newRow("deleted") << "delete";
    QTest::newRow("copied and emptied") << "copytruncate";
}

void CliLogEndToEndTest::movedDeletedOrEmptiedFileIsFollowed()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200"});
    QVERIFY(sim.start());
    const QString log = dir.filePath("run.csv");
    const QString rotated = dir.filePath("run.csv.1");
    QProcess cli;
    startCli(cli, {"log", "--port", sim.linkPath(), "--interval", "250ms", "-o", log});
    QByteArray said;
    // Right after a row, well before the next, so that no row is written during the change.
    QVERIFY(waitFor(cli, said, [&] { return readLog(log).size() >= 3; }));
    const qsizetype before = readLog(log).size();
    if (change == QLatin1String("delete")) {
        QVERIFY(QFile::remove(log));
    } else if (change == QLatin1String("copytruncate")) {
        QVERIFY(QFile::copy(log, rotated));
        QVERIFY(QFile::resize(log, 0));
    } else {
        QVERIFY(QFile::rename(log, rotated));
        if (change == QLatin1String("create"))
            QVERIFY(QFile(log).open(QIODevice::WriteOnly));
    }
    QVERIFY(waitFor(cli, said, [&] { return readLog(log).size() >= 3; }));
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(finished(cli, 10000));
    said += cli.readAllStandardError();
    QVERIFY2(cli.exitCode() == 0, said.constData());

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.startsWith(logCsvHeader().toUtf8() + '\n'), bytes.left(200).constData());
    QCOMPARE(bytes.count("time,station,"), 1);
    const QList<CsvRow> after = readLog(log);
    for (const CsvRow &row : after)
        QCOMPARE(row.status, QStringLiteral("ok"));
    if (change != QLatin1String("delete"))
        QCOMPARE(readLog(rotated).size(), before);
    const QByteArray summary = QStringLiteral("%1 rows to %2, %3 before it was moved, deleted or "
                                              "emptied (once), ")
                                   .arg(after.size())
                                   .arg(log)
                                   .arg(before)
                                   .toUtf8();
    QVERIFY2(said.contains(summary), said.constData());
    QVERIFY2(!said.contains("not written"), said.constData());
    QCOMPARE(said.count(change == QLatin1String("copytruncate") ? "was emptied"
                                                                : "was moved or deleted"),
             1);
    const auto [plotExit, plotSaid] = plotOf(log, dir.filePath("run.png"));
    QVERIFY2(plotExit == 0, plotSaid.constData());
}

// SIGHUP, as logrotate sends after moving the file: the file at the path is opened again and
// the log goes on, its MQTT messages too; SIGTERM then ends it after the row, with the summary.
void CliLogEndToEndTest::hangupReopensTheFileAndTheLogGoesOn()
{
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttRecorder recorder(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(recorder.start());
    const QString log = dir.filePath("run.csv");
    const QString rotated = dir.filePath("run.csv.1");
    QProcess cli;
    startCli(cli, {"log", "--port", sim.linkPath(), "--interval", "250ms", "-o", log, "--mqtt",
                   broker.address(), "--topic", "lab/c1"});
    const pid_t pid = pid_t(cli.processId());
    QByteArray said;
    QVERIFY(waitFor(cli, said, [&] { return readLog(log).size() >= 3; }));
    const qsizetype before = readLog(log).size();
    QVERIFY(QFile::rename(log, rotated));
    ::kill(pid, SIGHUP);
    QVERIFY(waitFor(cli, said, [&] { return readLog(log).size() >= 2; }));
    // Nothing moved this time: the same file goes on, without a second header.
    ::kill(pid, SIGHUP);
    const qsizetype beforeSecond = readLog(log).size();
    QVERIFY(waitFor(cli, said, [&] { return readLog(log).size() >= beforeSecond + 2; }));
    ::kill(pid, SIGTERM);
    QVERIFY(finished(cli, 10000));
    said += cli.readAllStandardError();
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QVERIFY2(cli.exitCode() == 0, said.constData());

    QCOMPARE(readLog(rotated).size(), before);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.count("time,station,"), 1);
    QVERIFY(bytes.endsWith(",ok\n"));
    const qsizetype after = readLog(log).size();
    const QByteArray summary = QStringLiteral("%1 rows to %2, %3 before it was moved, deleted or "
                                              "emptied (once)")
                                   .arg(after)
                                   .arg(log)
                                   .arg(before)
                                   .toUtf8();
    QVERIFY2(said.contains(summary), said.constData());
    QVERIFY2(said.contains("0 waiting, 0 dropped"), said.constData());
    QVERIFY(QTest::qWaitFor(
        [&] {
            return recorder.payloads(QStringLiteral("lab/c1/1/present")).size() >= before + after;
        },
        5000));
    QCOMPARE(recorder.payloads(QStringLiteral("lab/c1/1/present")).size(), before + after);
}

// The disk fills under the log and room comes back, another file deleted or the log itself
// copied away and emptied: the reason is said once, polling and publishing go on, the rows not
// written are counted, and the row left cut is ended before the first row written again.
void CliLogEndToEndTest::fullDiskIsSaidOnceAndWritingResumes_data()
{
    QTest::addColumn<bool>("copytruncate");
    QTest::newRow("another file deleted") << false;
    QTest::newRow("the log copied away and emptied") << true;
}

void CliLogEndToEndTest::fullDiskIsSaidOnceAndWritingResumes()
{
    QFETCH(bool, copytruncate);
    QTemporaryDir dir;
    const SmallDisk disk(dir.filePath("disk"), 64);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.skipReason()));
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttRecorder recorder(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(recorder.start());
    const QString topic = QStringLiteral("lab/c1/1/present");
    const QString log = disk.filePath("run.csv");
    const QString copy = dir.filePath("run.csv.1");
    QProcess cli;
    startCli(cli, {"log", "--port", sim.linkPath(), "--interval", "100ms", "-o", log, "--mqtt",
                   broker.address(), "--topic", "lab/c1"});
    QByteArray said;
    QVERIFY(waitFor(cli, said, [&] { return readLog(log).size() >= 3; }));
    QVERIFY(disk.fill(QStringLiteral("filler")));
    const QByteArray reason = (log + QStringLiteral(": ") + noSpaceText()).toUtf8();
    QVERIFY2(waitFor(cli, said, [&] { return said.contains(reason); }), said.constData());
    const qsizetype published = recorder.payloads(topic).size();
    QVERIFY(waitFor(cli, said, [&] { return recorder.payloads(topic).size() >= published + 3; }));
    if (copytruncate) {
        QVERIFY(QFile::copy(log, copy));
        QVERIFY(QFile::resize(log, 0));
    } else {
        QVERIFY(QFile::remove(disk.filePath("filler")));
    }
    QVERIFY2(waitFor(cli, said, [&] { return said.contains("is written again"); }),
             said.constData());
    const qsizetype resumed = readLog(log).size();
    QVERIFY(waitFor(cli, said, [&] { return readLog(log).size() >= resumed + 3; }));
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(finished(cli, 10000));
    said += cli.readAllStandardError();
    // Rows were lost, which the exit status tells a script.
    QVERIFY2(cli.exitCode() == 1, said.constData());
    QCOMPARE(said.count(reason), 1);
    QCOMPARE(said.count("is written again"), 1);

    const QRegularExpression counts(
        QStringLiteral("(\\d+) rows to %1, (?:(\\d+) before it was moved, deleted or emptied "
                       "\\(once\\), )?(\\d+) rows not written")
            .arg(QRegularExpression::escape(log)));
    const QRegularExpressionMatch match = counts.match(QString::fromUtf8(said));
    QVERIFY2(match.hasMatch(), said.constData());
    QCOMPARE(match.hasCaptured(2), copytruncate);
    const qsizetype written = match.captured(1).toInt();
    const qsizetype before = match.captured(2).toInt();
    const qsizetype unwritten = match.captured(3).toInt();
    QVERIFY(unwritten >= 3);
    // The header first, then every row whole on a line of its own, but for at most one cut
    // short by the full disk.
    const auto wholeRows = [](const QString &path) -> qsizetype {
        QString header;
        const QList<CsvRow> lines = readLog(path, &header);
        if (header != logCsvHeader())
            return -1;
        qsizetype whole = 0;
        for (const CsvRow &row : lines) {
            if (row.cells.size() == header.count(u',') + 1 && row.status == QLatin1String("ok") &&
                QDateTime::fromString(row.time, Qt::ISODateWithMs).isValid())
                ++whole;
        }
        return lines.size() - whole <= 1 ? whole : -1;
    };
    QCOMPARE(wholeRows(log), written);
    if (copytruncate)
        QCOMPARE(wholeRows(copy), before);
    // Every poll was published, those not written too.
    const qsizetype polled = written + before + unwritten;
    QVERIFY(QTest::qWaitFor([&] { return recorder.payloads(topic).size() >= polled; }, 5000));
    QCOMPARE(recorder.payloads(topic).size(), polled);
    const auto [plotExit, plotSaid] = plotOf(log, dir.filePath("run.png"));
    QVERIFY2(plotExit == 0, plotSaid.constData());
}

// A backup larger than the disk's room: the system's reason, and the earlier file kept.
void CliLogEndToEndTest::backupOntoAFullDiskSaysWhyAndKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("diskKib");
    QTest::addColumn<int>("fillKib");
    QTest::newRow("the pattern data, some 250 KB") << "rpd" << 64 << 0;
    // Written out only when the file closes: the failure must still be seen before the old
    // file is replaced.
    QTest::newRow("the texts, 11 KB, less than a write buffer") << "rtd" << 16 << 8;
}

void CliLogEndToEndTest::backupOntoAFullDiskSaysWhyAndKeepsTheOldFile()
{
    QFETCH(QString, what);
    QFETCH(int, diskKib);
    QFETCH(int, fillKib);
    QTemporaryDir dir;
    const SmallDisk disk(dir.filePath("disk"), diskKib);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.skipReason()));
    if (fillKib > 0) {
        QFile filler(disk.filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QCOMPARE(filler.write(QByteArray(fillKib * 1024, 'x')), qint64(fillKib * 1024));
    }
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    const QString backup = disk.filePath("b.csv");
    const QByteArray earlier = "the earlier backup\n";
    {
        QFile file(backup);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    QProcess cli;
    startCli(cli, {"backup", "--port", sim.linkPath(), "--what", what, "-o", backup});
    QVERIFY(finished(cli, 20000));
    QCOMPARE(cli.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
             QStringLiteral("vq742-cli: %1: %2\n").arg(backup, noSpaceText()));
    QFile file(backup);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), earlier);
    QStringList left = QDir(disk.filePath(".")).entryList(QDir::Files);
    left.removeOne(QStringLiteral("filler"));
    QCOMPARE(left, QStringList{"b.csv"});
}

// log -o takes a regular file or a new path, plot reads only a regular file: a device, a FIFO,
// a folder or the serial port itself is refused at once, in one line, before any poll.
void CliLogEndToEndTest::onlyRegularFilesAreTaken_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    const QStringList log{"log",   "--port",     "{port}", "--interval",
                          "100ms", "--duration", "1s",     "-o"};
    QTest::newRow("log -o /dev/null")
        << log + QStringList{"/dev/null"} << "-o: /dev/null is not a regular file";
    QTest::newRow("log -o a FIFO")
        << log + QStringList{"{fifo}"} << "-o: {fifo} is not a regular file";
    QTest::newRow("log -o the serial port")
        << log + QStringList{"{port}"} << "-o: {port} is not a regular file";
    QTest::newRow("log -o a folder")
        << log + QStringList{"{dir}"} << "-o: {dir} is not a regular file";
    QTest::newRow("plot of a FIFO") << QStringList{"plot", "{fifo}", "-o", "{dir}/run.png"}
                                    << "plot: {fifo} is not a regular file";
    QTest::newRow("plot of /dev/zero") << QStringList{"plot", "/dev/zero", "-o", "{dir}/run.png"}
                                       << "plot: /dev/zero is not a regular file";
}

void CliLogEndToEndTest::onlyRegularFilesAreTaken()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200"});
    QVERIFY(sim.start());
    const QString fifo = dir.filePath("fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto filled = [&](QString text) {
        return text.replace(QLatin1String("{port}"), sim.linkPath())
            .replace(QLatin1String("{fifo}"), fifo)
            .replace(QLatin1String("{dir}"), dir.path());
    };
    for (QString &argument : arguments)
        argument = filled(argument);
    QProcess cli;
    startCli(cli, arguments);
    QVERIFY(finished(cli, 10000));
    QCOMPARE(cli.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
             QStringLiteral("vq742-cli: %1\n").arg(filled(said)));
}

void CliLogEndToEndTest::signalEndsTheLogAsleepBetweenPolls_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// An hour to the next poll: the signal itself wakes the log, which then ends as after a row.
void CliLogEndToEndTest::signalEndsTheLogAsleepBetweenPolls()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    const QString log = dir.filePath("run.csv");
    QProcess cli;
    startCli(cli, {"log", "--port", sim.linkPath(), "--interval", "1h", "-o", log});
    QByteArray said;
    QVERIFY(waitFor(cli, said, [&] { return readLog(log).size() == 1; }));
    ::kill(pid_t(cli.processId()), signal);
    QVERIFY(finished(cli, 10000));
    said += cli.readAllStandardError();
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QVERIFY2(cli.exitCode() == 0, said.constData());
    QVERIFY2(said.contains("log: 1 polls, 1 rows to " + log.toUtf8()), said.constData());
}

namespace {
// A POSIX time zone in which it is now 23:59:58, give or take a fraction of a second: the
// log's day ends two seconds after it starts.
QByteArray zoneBeforeMidnight(const QDateTime &utc)
{
    const int utcSeconds = utc.time().msecsSinceStartOfDay() / 1000;
    const int ahead = ((24 * 3600 - 2 - utcSeconds) % (24 * 3600) + 24 * 3600) % (24 * 3600);
    // "XXX-hh:mm:ss": a zone that far east of UTC.
    return QStringLiteral("XXX-%1:%2:%3")
        .arg(ahead / 3600, 2, 10, QLatin1Char('0'))
        .arg(ahead / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(ahead % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}
} // namespace

// Started two seconds before local midnight, a log of four polls a second apart writes the
// slots before midnight to the day's file and those after to the next day's, each headed.
void CliLogEndToEndTest::aFileEachDayFromLocalMidnight()
{
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray zone = zoneBeforeMidnight(now);
    const QDate day = now.addSecs(QTime::fromString(QString::fromLatin1(zone.mid(4)), "hh:mm:ss")
                                      .msecsSinceStartOfDay() /
                                  1000)
                          .date();
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), QString::fromLatin1(zone));
    cli.setProcessEnvironment(environment);
    startCli(cli, {"log", "--port", sim.linkPath(), "--interval", "1s", "--duration", "4s", "-o",
                   dir.filePath("run-%Y-%m-%d.csv")});
    QVERIFY(finished(cli, 20000));
    const QByteArray said = cli.readAllStandardError();
    QVERIFY2(cli.exitCode() == 0, said.constData());
    const QString before = dir.filePath(day.toString("'run-'yyyy-MM-dd'.csv'"));
    const QString after = dir.filePath(day.addDays(1).toString("'run-'yyyy-MM-dd'.csv'"));
    QCOMPARE(QDir(dir.path()).entryList({"run-*"}, QDir::Files),
             (QStringList{QFileInfo(before).fileName(), QFileInfo(after).fileName()}));
    QString beforeHeader;
    QString afterHeader;
    const qsizetype beforeRows = readLog(before, &beforeHeader).size();
    const qsizetype afterRows = readLog(after, &afterHeader).size();
    QCOMPARE(beforeHeader, logCsvHeader());
    QCOMPARE(afterHeader, logCsvHeader());
    QVERIFY2(beforeRows >= 1 && afterRows >= 1 && beforeRows + afterRows == 4, said.constData());
    const QByteArray summary = QStringLiteral("4 polls, %1 rows to %2, %3 rows to the file of %4 "
                                              "before it, 0 polls skipped")
                                   .arg(afterRows)
                                   .arg(after)
                                   .arg(beforeRows)
                                   .arg(dir.filePath("run-%Y-%m-%d.csv"))
                                   .toUtf8();
    QVERIFY2(said.contains(summary), said.constData());
}

void CliLogEndToEndTest::linesForTheJournal_data()
{
    QTest::addColumn<QStringList>("options");
    // The journal's stream as JOURNAL_STREAM names it: none, standard error's own, another's.
    QTest::addColumn<QString>("stream");
    QTest::addColumn<int>("exitCode");
    // How each line of standard error begins, in order.
    QTest::addColumn<QStringList>("lines");
    const QStringList journal{"<4>station 2: no reply (no reply within 50 ms)", "<6>log: "};
    const QStringList text{"vq742-cli: station 2: no reply since ", "vq742-cli: log: "};
    QTest::newRow("--log-format journal")
        << QStringList{"--log-format", "journal"} << "" << 0 << journal;
    QTest::newRow("standard error is the journal") << QStringList() << "stderr" << 0 << journal;
    QTest::newRow("the journal is another stream") << QStringList() << "other" << 0 << text;
    QTest::newRow("--log-format text on the journal")
        << QStringList{"--log-format", "text"} << "stderr" << 0 << text;
    QTest::newRow("a refusal on the journal")
        << QStringList{"--topic", "lab"} << "stderr" << 1 << QStringList{"<3>--topic needs --mqtt"};
}

// The journal records the time and the program of each line: the log gives it the line and
// its weight.
void CliLogEndToEndTest::linesForTheJournal()
{
    QFETCH(QStringList, options);
    QFETCH(QString, stream);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    const QString errors = dir.filePath("errors.txt");
    QVERIFY(QFile(errors).open(QIODevice::WriteOnly));
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(errors).constData(), &info), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("JOURNAL_STREAM"));
    if (!stream.isEmpty())
        environment.insert(QStringLiteral("JOURNAL_STREAM"),
                           QStringLiteral("%1:%2")
                               .arg(info.st_dev)
                               .arg(info.st_ino + (stream == QLatin1String("other") ? 1 : 0)));
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.setStandardErrorFile(errors, QIODevice::Append);
    startCli(cli, QStringList{"log", "--port", sim.linkPath(), "--station", "1,2", "--timeout",
                              "50", "--retries", "0", "--interval", "200ms", "--duration", "600ms",
                              "-o", dir.filePath("run.csv")} +
                      options);
    QVERIFY(finished(cli, 20000));
    QFile file(errors);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray said = file.readAll();
    QVERIFY2(cli.exitCode() == exitCode, said.constData());
    const QList<QByteArray> written = said.trimmed().split('\n');
    QVERIFY2(written.size() == lines.size(), said.constData());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(written[i].startsWith(lines[i].toUtf8()), said.constData());
}

QTEST_MAIN(CliLogEndToEndTest)
#include "CliLogEndToEndTest.moc"
