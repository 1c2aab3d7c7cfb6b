#include "LogBench.h"

#include "BenchTable.h"
#include "MosquittoBroker.h"
#include "MqttRecorder.h"
#include "SimulatorProcess.h"
#include "logging/MqttOutbox.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <vector>

#ifndef VQ742_CLI_PATH
#define VQ742_CLI_PATH ""
#endif

namespace {
const QString Section = QStringLiteral("5. vq742-cli log");
constexpr int RcvRequestBytes = 10;
constexpr int RcvReplyBytes = 59;

// The summary the log prints when it ends.
struct LogSummary
{
    // False until the summary was found and parsed, which tells a log that printed none from one
    // that reports zeros.
    bool read = false;
    qint64 polls = 0;
    qint64 skipped = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

// Takes four numbers out of the text by pattern, so the pattern has to follow the wording the log
// prints. The row count, the file name and the p50 are matched but not kept. Without a match the
// result has read false and zeros.
LogSummary readSummary(const QByteArray &errors)
{
    static const QRegularExpression form(QStringLiteral(
        "(\\d+) polls, \\d+ rows to .*, (\\d+) polls skipped; start late by p50 [\\d.]+ ms, "
        "p99 ([\\d.]+) ms, max ([\\d.]+) ms"));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(errors));
    if (!match.hasMatch())
        return {};
    return {true, match.captured(1).toLongLong(), match.captured(2).toLongLong(),
            match.captured(3).toDouble(), match.captured(4).toDouble()};
}

// User and system time together. The system adds a child here only once it has ended and been
// waited for, so callers take the difference around a child's whole run; another child that ends
// in between is counted with it.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// From a line such as "VmRSS:   5120 kB" the label is cut off, the blanks trimmed and the first
// word, 5120, returned. The result is -1 when the process is gone or has no such line.
long long residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// The simulator's mean turnaround for RCV from its --timing lines, in seconds.
double meanTurnaround(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression line(QStringLiteral("turnaround RCV (\\d+) us"));
    double sum = 0;
    int count = 0;
    for (const QByteArray &bytes : file.readAll().split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(bytes));
        if (match.hasMatch()) {
            sum += match.captured(1).toDouble() * 1e-6;
            ++count;
        }
    }
    // Without a matching line the result is -1 instead of a division by zero; stationsThatFit
    // takes a negative value as not measured.
    return count ? sum / count : -1;
}

// For 3 this gives "1,2,3"; the numbers start at 1.
QString stationList(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(QString::number(i));
    return list.join(u',');
}

// Runs the log to its end; its summary and the CPU time it took.
LogSummary runLog(const QStringList &arguments, int timeoutMs, double *cpuSeconds)
{
    QProcess cli;
    cli.setProcessChannelMode(QProcess::SeparateChannels);
    const double before = childrenCpuSeconds();
    cli.start(QStringLiteral(VQ742_CLI_PATH), arguments);
    // On a timeout the child is killed and waited for, the summary comes back with read false, and
    // *cpuSeconds keeps the caller's value.
    if (!cli.waitForFinished(timeoutMs)) {
        cli.kill();
        cli.waitForFinished();
        return {};
    }
    *cpuSeconds = childrenCpuSeconds() - before;
    return readSummary(cli.readAllStandardError());
}

void scheduleAtOneSecond(BenchTable &table, const QString &folder, const QString &logFolder,
                         int seconds)
{
    SimulatorProcess sim(folder, 1, {"--baud", "115200"});
    if (!sim.start()) {
        table.fail(Section, QStringLiteral("schedule at 1 s"), QStringLiteral("no simulator"));
        return;
    }
    const QString log = QDir(logFolder).filePath(QStringLiteral("vq742-bench-schedule.csv"));
    QFile::remove(log);
    double cpu = 0;
    const LogSummary summary = runLog({"log", "--port", sim.linkPath(), "--interval", "1s",
                                       "--duration", QStringLiteral("%1s").arg(seconds), "-o", log},
                                      (seconds + 30) * 1000, &cpu);
    // The same with a single poll, so that starting and ending the program are taken out of
    // the CPU time per poll.
    double startCpu = 0;
    const LogSummary once = runLog(
        {"log", "--port", sim.linkPath(), "--interval", "1s", "--duration", "1ms", "-o", log},
        30000, &startCpu);
    QFile::remove(log);
    const QString name =
        QStringLiteral("poll start error p99, 1 s interval, %1 s at 115200 baud").arg(seconds);
    if (!summary.read) {
        table.fail(Section, name, QStringLiteral("the log printed no summary"));
        return;
    }
    // The log sleeps until a little before each slot and the rest exactly: a poll starts within
    // half a millisecond of its slot, and the waits between polls cost next to nothing.
    table.add(Section, name, ms(summary.p99Ms / 1000),
              QStringLiteral("%1 polls, max %2").arg(summary.polls).arg(ms(summary.maxMs / 1000)),
              QStringLiteral("<= 0.5 ms"), summary.p99Ms <= 0.5 && summary.skipped == 0);
    const double perPoll =
        (cpu - startCpu) / double(std::max<qint64>(summary.polls - once.polls, 1));
    table.add(Section, QStringLiteral("CPU per poll at 1 s interval"), us(perPoll),
              QStringLiteral("%1 s CPU in %2 polls, less %3 s for a run of %4")
                  .arg(cpu, 0, 'f', 3)
                  .arg(summary.polls)
                  .arg(startCpu, 0, 'f', 3)
                  .arg(once.polls),
              QStringLiteral("<= 0.5 ms"), once.read && perPoll <= 0.5e-3);
}

void memoryOverManyPolls(BenchTable &table, const QString &folder, const QString &logFolder,
                         qint64 manyPolls, double *turnaround)
{
    // Unpaced, its turnaround is the simulator's own work, without the time the reply takes on
    // the wire.
    const QString timing = QDir(folder).filePath(QStringLiteral("sim-timing.txt"));
    SimulatorProcess sim(folder, 2, {"--pace", "off", "--timing"});
    sim.setErrorFile(timing);
    const QString name =
        QStringLiteral("resident memory after %1 polls / after 1000").arg(manyPolls);
    if (!sim.start()) {
        table.fail(Section, name, QStringLiteral("no simulator"));
        return;
    }
    const QString log = QDir(logFolder).filePath(QStringLiteral("vq742-bench-memory.csv"));
    // Rows left in the file from an earlier run would count toward the thresholds below.
    QFile::remove(log);
    QProcess cli;
    cli.setProcessChannelMode(QProcess::SeparateChannels);
    const double before = childrenCpuSeconds();
    cli.start(QStringLiteral(VQ742_CLI_PATH),
              {"log", "--port", sim.linkPath(), "--interval", "1ms", "-o", log});
    if (!cli.waitForStarted()) {
        table.fail(Section, name, QStringLiteral("vq742-cli does not start"));
        return;
    }
    // Rows counted as they are appended; the memory read when the counts are passed.
    QFile file(log);
    qint64 rows = -1; // the header is not a poll
    long long early = -1;
    long long late = -1;
    const QDeadlineTimer deadline(15 * 60 * 1000);
    // Ends when the second memory reading is in, when 15 minutes are over or when the log has
    // exited by itself.
    while (late < 0 && !deadline.hasExpired() && cli.state() == QProcess::Running) {
        QThread::msleep(2);
        // The log may not have created its file yet, so the open is tried again on the next pass.
        if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
            continue;
        // The file stays open, so a read goes on where the last one stopped and a newline is
        // counted once. A row caught half written counts when its end arrives.
        const QByteArray bytes = file.readAll();
        rows += bytes.count('\n');
        // Taken on the first pass that finds 1000 rows or more, so it may lie some polls past
        // 1000. A failed reading leaves -1 and is tried again.
        if (early < 0 && rows >= 1000)
            early = residentKiB(cli.processId());
        if (rows >= manyPolls)
            late = residentKiB(cli.processId());
    }
    ::kill(pid_t(cli.processId()), SIGINT);
    // The log was started without a duration, so it is the interrupt that ends it. The wait has to
    // come before the CPU time is read, as a child still running is not in that figure, and before
    // the summary is taken from its output.
    cli.waitForFinished(10000);
    const double cpu = childrenCpuSeconds() - before;
    const LogSummary summary = readSummary(cli.readAllStandardError());
    QFile::remove(log);
    // Comes after the CPU figure was taken and before the timing file is read. The turnaround is
    // handed out ahead of the check below, so a failed memory row still leaves it for the station
    // count.
    sim.stop();
    *turnaround = meanTurnaround(timing);
    if (early <= 0 || late <= 0) {
        table.fail(Section, name, QStringLiteral("the log did not reach %1 rows").arg(manyPolls));
        return;
    }
    // 10400 KiB against 10000 KiB gives 1.04 and passes.
    const double ratio = double(late) / double(early);
    table.add(Section, name, QString::number(ratio, 'f', 3),
              QStringLiteral("%1 KiB against %2 KiB").arg(late).arg(early),
              QStringLiteral("<= 1.05"), ratio <= 1.05);
    if (summary.read)
        table.inform(Section, QStringLiteral("CPU per poll, unpaced simulator, 1 ms interval"),
                     us(cpu / double(std::max<qint64>(summary.polls, 1))),
                     QStringLiteral("%1 s CPU in %2 polls").arg(cpu, 0, 'f', 2).arg(summary.polls));
}

// The next message goes out only when the subscriber has the last one, so each time is one full
// trip and no message queues behind another.
void brokerRoundTrip(BenchTable &table, const QString &folder, int messages)
{
    const QString name = QStringLiteral("MQTT round trip per message, loopback broker");
    MosquittoBroker broker(folder);
    if (!broker.start()) {
        table.fail(Section, name, QStringLiteral("mosquitto does not start"));
        return;
    }
    // The outbox publishes "1/present" under the topic "bench", which arrives as "bench/1/present"
    // and is covered by this filter.
    MqttRecorder recorder(broker.port(), QStringLiteral("bench/#"));
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.port();
    settings.topic = QStringLiteral("bench");
    MqttOutbox outbox(settings);
    QString error;
    // The recorder starts first. If it fails, the outbox is not tried, error stays empty and the
    // row says "no subscriber".
    if (!recorder.start() || !outbox.start(&error)) {
        table.fail(Section, name, error.isEmpty() ? QStringLiteral("no subscriber") : error);
        return;
    }
    // Payloads add up in the recorder, so message i has arrived once the count reaches i + 1. The
    // wait gives up after 5 s.
    const auto waitFor = [&](qsizetype count) {
        const QDeadlineTimer deadline(5000);
        while (recorder.payloads(QStringLiteral("bench/1/present")).size() < count &&
               !deadline.hasExpired()) {
            // A short turn of the event loop, ended by the zero timer. Polling without a sleep
            // keeps the sleep's length out of the measured time.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return recorder.payloads(QStringLiteral("bench/1/present")).size() >= count;
    };
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < messages; ++i) {
        clock.start();
        outbox.publish(QStringLiteral("1/present"), QByteArray::number(i));
        if (!waitFor(i + 1)) {
            table.fail(Section, name, QStringLiteral("message %1 did not arrive").arg(i));
            return;
        }
        times.push_back(double(clock.nsecsElapsed()) * 1e-9);
    }
    table.inform(Section, name, ms(BenchStats::median(times)),
                 QStringLiteral("p90 %1 over %2 messages, publish to subscriber")
                     .arg(ms(BenchStats::percentile(times, 0.9)))
                     .arg(messages));
}

// A poll's rows: the seconds each station's row took after the one before it, over every
// whole poll after the first (which also asks each station WHO); -1 without one.
double secondsPerStation(const QString &csv, int stations)
{
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QList<QByteArray> rows = file.readAll().split('\n');
    rows.removeFirst(); // the header
    double sum = 0;
    int polls = 0;
    for (qsizetype first = stations; first + stations <= rows.size(); first += stations) {
        const auto time = [&](qsizetype row) {
            return QDateTime::fromString(QString::fromLatin1(rows[row].split(',').front()),
                                         Qt::ISODateWithMs);
        };
        const QDateTime from = time(first);
        const QDateTime to = time(first + stations - 1);
        if (!from.isValid() || !to.isValid())
            return -1;
        sum += double(from.msecsTo(to)) * 1e-3 / (stations - 1);
        ++polls;
    }
    return polls ? sum / polls : -1;
}

// How many stations a 1 s interval holds at 115200 baud. By the wire and the simulator's own
// turnaround alone; and as the program polls them, where each station also takes the time from
// its reply's last byte to the next request (the reply read, the row written and synced, the
// request sent, and the system's hand-over of the bytes on both sides of the line), measured
// on a bus of 100. Then that many are polled for `seconds`, leaving 5 % of the interval for a
// slot's start error and the slower replies of a busier moment: no slot may be skipped after
// the first.
void stationsThatFit(BenchTable &table, const QString &folder, const QString &logFolder,
                     double turnaround, int seconds)
{
    const QString name = QStringLiteral("stations in a 1 s interval at 115200 baud");
    if (turnaround < 0) {
        table.fail(Section, name, QStringLiteral("no turnaround measured"));
        return;
    }
    const double wire115200 = (RcvRequestBytes + RcvReplyBytes) * 10.0 / 115200;
    const double wire9600 = (RcvRequestBytes + RcvReplyBytes) * 10.0 / 9600;
    table.inform(Section, QStringLiteral("stations in a 1 s interval, by the wire"),
                 QStringLiteral("%1 at 115200, %2 at 9600")
                     .arg(int(1.0 / (wire115200 + turnaround)))
                     .arg(int(1.0 / (wire9600 + turnaround))),
                 QStringLiteral("(%1 + the simulator's %2 turnaround) per station at 115200")
                     .arg(ms(wire115200), ms(turnaround)));

    const QString log = QDir(logFolder).filePath(QStringLiteral("vq742-bench-bus.csv"));
    const auto pollBus = [&](int stations, int forSeconds, const QStringList &simOptions,
                             LogSummary *summary) {
        SimulatorProcess sim(folder, 3,
                             QStringList{"--baud", "115200", "--station", stationList(stations)} +
                                 simOptions);
        const QString timing = QDir(folder).filePath(QStringLiteral("sim-bus-timing.txt"));
        if (simOptions.contains(QStringLiteral("--timing")))
            sim.setErrorFile(timing);
        if (!sim.start())
            return false;
        QFile::remove(log);
        double cpu = 0;
        *summary = runLog({"log", "--port", sim.linkPath(), "--station",
                           QStringLiteral("1-%1").arg(stations), "--interval", "1s", "--duration",
                           QStringLiteral("%1s").arg(forSeconds), "-o", log},
                          (forSeconds + 60) * 1000, &cpu);
        return summary->read;
    };

    constexpr int Sample = 100;
    LogSummary sampled;
    if (!pollBus(Sample, 8, {"--timing"}, &sampled)) {
        table.fail(Section, name, QStringLiteral("the log of %1 stations failed").arg(Sample));
        return;
    }
    const double perStation = secondsPerStation(log, Sample);
    const double pacedTurnaround =
        meanTurnaround(QDir(folder).filePath(QStringLiteral("sim-bus-timing.txt")));
    QFile::remove(log);
    if (perStation <= 0 || pacedTurnaround <= 0) {
        table.fail(Section, name, QStringLiteral("no whole poll of %1 stations").arg(Sample));
        return;
    }
    // The paced turnaround holds the wire time of the request and of the reply.
    const double simulator = pacedTurnaround - wire115200;
    const double program = perStation - pacedTurnaround;
    const int fit = int(0.95 / perStation);
    table.inform(Section, QStringLiteral("stations in a 1 s interval, as polled"),
                 QStringLiteral("%1 at 115200").arg(fit),
                 QStringLiteral("%1 a station = wire %2 + simulator %3 + program and system %4, "
                                "95 % of the interval")
                     .arg(ms(perStation), ms(wire115200), ms(simulator), ms(program)));

    LogSummary summary;
    if (!pollBus(fit, seconds, {}, &summary)) {
        table.fail(Section, name, QStringLiteral("the log printed no summary"));
        return;
    }
    QFile::remove(log);
    // The first poll also identifies every station, so it may take the slot after it.
    table.add(Section, QStringLiteral("%1 stations polled at 1 s, 115200 baud").arg(fit),
              QStringLiteral("%1 skipped").arg(summary.skipped),
              QStringLiteral("%1 polls in %2 s").arg(summary.polls).arg(seconds),
              QStringLiteral("<= 1 skipped (the first poll's WHO)"), summary.skipped <= 1);
}
} // namespace

void runLogBench(BenchTable &table, int scheduleSeconds)
{
    // A shortened schedule (--quick) shortens the other rows alike.
    const bool quick = scheduleSeconds < 120;
    QTemporaryDir dir;
    // The log is written where a sync to disk costs nothing, so that the line and the program
    // are measured, not the disk.
    // A folder of this run's own there, so that runs side by side keep to their own files.
    QTemporaryDir logs(scratchFolder(dir) + QStringLiteral("/bench_vq742-XXXXXX"));
    const QString logFolder = logs.path();
    double turnaround = -1;
    scheduleAtOneSecond(table, dir.path(), logFolder, scheduleSeconds);
    memoryOverManyPolls(table, dir.path(), logFolder, quick ? 20000 : 100000, &turnaround);
    brokerRoundTrip(table, dir.path(), quick ? 100 : 1000);
    stationsThatFit(table, dir.path(), logFolder, turnaround, quick ? 10 : 30);
}
