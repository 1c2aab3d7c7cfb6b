// vq742-cli log, plot and the MQTT messages, as a technician runs them: the real program on a
// pseudo-terminal to the simulator, a real broker on loopback, a subscriber that keeps every
// message.
#include "ChildProcess.h"
#include "MosquittoBroker.h"
#include "MqttRecorder.h"
#include "SimulatorProcess.h"
#include "cli/RunPlot.h"
#include "cli/RunRecord.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <tuple>

#include <csignal>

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
};

namespace {
struct CsvRow
{
    QString time;
    int station = 0;
    QString status;
    QStringList cells;
};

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
    QThread::msleep(1500);
    // The adapter is pulled in the middle of a reply.
    QVERIFY(sim.setFaults({"once RCV hangup 20"}));
    QVERIFY(finished(cli, 30000));
    const QByteArray errors = cli.readAllStandardError();
    QVERIFY2(cli.exitCode() == 0, errors.constData());
    QVERIFY2(errors.contains("is back"), errors.constData());

    const QList<CsvRow> rows = readLog(log);
    QStringList statuses;
    for (const CsvRow &row : rows)
        statuses.append(row.status);
    const qsizetype firstLost = statuses.indexOf(QStringLiteral("port lost"));
    const qsizetype lastLost = statuses.lastIndexOf(QStringLiteral("port lost"));
    QVERIFY2(firstLost > 2, qPrintable(statuses.join(u' ')));
    // Ok before, `port lost` at the interval while the port is away (it is tried again every
    // 3 s), then ok again until the end.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString expected =
            i < firstLost || i > lastLost ? QStringLiteral("ok") : QStringLiteral("port lost");
        QCOMPARE(statuses[i], expected);
        if (expected != QLatin1String("ok")) {
            for (const QString &cell : rows[i].cells.mid(2, rows[i].cells.size() - 3))
                QVERIFY(cell.isEmpty());
        }
    }
    QVERIFY2(lastLost - firstLost >= 4, qPrintable(statuses.join(u' ')));
    QVERIFY2(rows.size() - lastLost > 4, qPrintable(statuses.join(u' ')));
    const QDateTime lost1 = QDateTime::fromString(rows[firstLost + 1].time, Qt::ISODateWithMs);
    const QDateTime lost2 = QDateTime::fromString(rows[firstLost + 2].time, Qt::ISODateWithMs);
    QVERIFY(std::abs(lost1.msecsTo(lost2) - 250) < 50);

    // The broker has every row, the lost ones too, with the same time and status.
    const QList<QByteArray> published = recorder.payloads(QStringLiteral("lab/c1/1/present"));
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
    const RunPlot plot(*record, QSize(1200, 600));
    const QImage image(picture);
    QCOMPARE(image.size(), QSize(1200, 600));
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
    for (int column = int(x(firstLost - 1)) + 4; column < int(x(lastLost + 1)) - 3; ++column) {
        for (int y = int(area.top()) + 2; y < int(area.bottom()) - 1; ++y)
            QVERIFY2(!series(image.pixel(column, y)), qPrintable(QString::number(column)));
    }
    // Drawn at the edges of the gap and of the run (where the frame lies over the last pixel).
    for (const qsizetype row : {qsizetype(1), firstLost - 1, lastLost + 1, rows.size() - 1}) {
        bool drawn = false;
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
    startCli(second, {"log", "--port", sim.linkPath(), "--interval", "100ms", "-o", log});
    QThread::msleep(800);
    ::kill(pid_t(second.processId()), SIGINT);
    QVERIFY(finished(second, 10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains("rows to " + log.toUtf8()));

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // One header, both runs' rows, and the last row whole.
    QCOMPARE(bytes.count("time,station,"), 1);
    QVERIFY(bytes.endsWith(",ok\n"));
    QString header;
    const QList<CsvRow> rows = readLog(log, &header);
    QVERIFY(rows.size() > firstRows + 3);
    for (const CsvRow &row : rows) {
        QCOMPARE(row.status, QStringLiteral("ok"));
        QCOMPARE(row.cells.size(), header.count(u',') + 1);
        // Firmware 1.60 sends the short reply: no run-pattern rows.
        QVERIFY(row.cells[header.split(u',').indexOf(QStringLiteral("RPTN"))].isEmpty());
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

    for (const QString &name : {QStringLiteral("run.png"), QStringLiteral("run.svg")}) {
        QProcess plot;
        startCli(plot, {"plot", log, "-o", dir.filePath(name), "--size", "800x400"});
        QVERIFY(finished(plot, 20000));
        QVERIFY2(plot.exitCode() == 0, plot.readAllStandardError().constData());
    }
    QCOMPARE(QImage(dir.filePath("run.png")).size(), QSize(800, 400));
    QFile svg(dir.filePath("run.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().contains("Station 1: "));

    QProcess refused;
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
    QVERIFY(broker.requireLogin(QStringLiteral("logger"), QStringLiteral("s3cret")));
    QVERIFY(broker.start());
    const QString passwordFile = dir.filePath("password");
    QFile file(passwordFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("s3cret\n");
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
        environment.remove(QStringLiteral("VQ742_MQTT_PASSWORD"));
        if (!c.environment.isEmpty())
            environment.insert(QStringLiteral("VQ742_MQTT_PASSWORD"),
                               QString::fromLatin1(c.environment));
        cli.setProcessEnvironment(environment);
        startCli(cli, arguments + c.extra);
        QVERIFY(finished(cli, 30000));
        const QByteArray errors = cli.readAllStandardError();
        QVERIFY2(cli.exitCode() == 0, errors.constData());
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
    for (QProcess *cli : {&plainLog, &echoLog}) {
        QVERIFY(finished(*cli, 20000));
        QCOMPARE(cli->exitCode(), 0);
        QVERIFY(cli->readAllStandardError().contains("10 polls, 10 rows to "));
    }
    const QList<CsvRow> rows = readLog(dir.filePath("echo.csv"));
    const QList<CsvRow> plainRows = readLog(dir.filePath("plain.csv"));
    QCOMPARE(rows.size(), plainRows.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].status, QStringLiteral("ok"));
        QCOMPARE(rows[i].cells.size(), plainRows[i].cells.size());
    }
}

QTEST_MAIN(CliLogEndToEndTest)
#include "CliLogEndToEndTest.moc"
