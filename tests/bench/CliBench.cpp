#include "CliBench.h"

#include "BenchTable.h"
#include "SimulatorProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#ifndef VQ742_CLI_PATH
#define VQ742_CLI_PATH ""
#endif

namespace {
const QString Section = QStringLiteral("vq742-cli at 115200 baud");
constexpr int Baud = 115200;
constexpr double ScanTimeoutSeconds = 0.1;

// What the simulator logged: the requests it took and its turnaround for each, from the read
// that completed a request to the last byte of its paced reply.
struct LineLog
{
    qint64 requests = 0;
    qint64 requestBytes = 0;
    qint64 replyBytes = 0;
    double turnaroundSeconds = 0;

    static LineLog read(const QString &path)
    {
        static const QRegularExpression rx(QStringLiteral("^vq742-sim: RX (\\d+) bytes"));
        static const QRegularExpression tx(QStringLiteral("^vq742-sim: TX (\\d+) bytes"));
        static const QRegularExpression turnaround(
            QStringLiteral("^vq742-sim: turnaround \\w{3} (\\d+) us"));
        LineLog log;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return log;
        while (!file.atEnd()) {
            const QString line = QString::fromLatin1(file.readLine());
            if (const auto m = rx.match(line); m.hasMatch()) {
                ++log.requests;
                log.requestBytes += m.captured(1).toLongLong();
            } else if (const auto t = tx.match(line); t.hasMatch()) {
                log.replyBytes += t.captured(1).toLongLong();
            } else if (const auto u = turnaround.match(line); u.hasMatch()) {
                log.turnaroundSeconds += u.captured(1).toDouble() * 1e-6;
            }
        }
        return log;
    }
    // 10 bits a byte.
    static double wireSeconds(qint64 bytes, int baud) { return double(bytes) * 10 / baud; }
};

struct CliRun
{
    bool ok = false;
    double seconds = 0;
    QString out;
};

CliRun runCli(const QStringList &arguments)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(VQ742_CLI_PATH), arguments);
    CliRun run;
    if (!process.waitForFinished(4 * 3600 * 1000))
        return run;
    run.seconds = double(clock.nsecsElapsed()) * 1e-9;
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

QString seconds(double s)
{
    return QStringLiteral("%1 s").arg(s, 0, 'f', 2);
}

// A backup of one station: its time against the request bytes' wire time plus the measured
// turnarounds, which hold the replies' paced wire time.
void backupRow(BenchTable &table, const QString &firmware, int baud, const QString &patterns,
               bool target)
{
    QTemporaryDir folder;
    const int port = 60 + (baud == Baud ? 0 : 1);
    const QString logPath = folder.filePath(QStringLiteral("sim.log"));
    SimulatorProcess sim(folder.path(), port,
                         {QStringLiteral("--pace"), QString::number(baud),
                          QStringLiteral("--timing"), QStringLiteral("-v"),
                          QStringLiteral("--firmware"), firmware});
    sim.setErrorFile(logPath);
    const QString name =
        QStringLiteral("backup fw %1 at %2 baud%3")
            .arg(firmware)
            .arg(baud)
            .arg(patterns.isEmpty() ? QString() : QStringLiteral(", patterns ") + patterns);
    if (!sim.start()) {
        table.fail(Section, name, QStringLiteral("no simulator"));
        return;
    }
    QStringList arguments = {QStringLiteral("backup"),
                             QStringLiteral("-o"),
                             folder.filePath(QStringLiteral("backup.csv")),
                             QStringLiteral("--port"),
                             sim.linkPath(),
                             QStringLiteral("--settings"),
                             QStringLiteral("%1,N,8,1").arg(baud),
                             QStringLiteral("--format"),
                             QStringLiteral("csv"),
                             QStringLiteral("--quiet")};
    if (!patterns.isEmpty())
        arguments << QStringLiteral("--patterns") << patterns;
    const CliRun run = runCli(arguments);
    sim.stop();
    const LineLog log = LineLog::read(logPath);
    if (!run.ok || log.requests == 0) {
        table.fail(Section, name, QStringLiteral("the backup failed"));
        return;
    }
    // The CLI's own count: station,file,registers,exchanges,seconds.
    const QStringList row = run.out.split(QStringLiteral("\r\n")).value(1).split(QLatin1Char(','));
    const QString exchanges = row.value(3);
    const double limit = LineLog::wireSeconds(log.requestBytes, baud) + log.turnaroundSeconds;
    const double ratio = run.seconds / limit;
    const QString reference =
        QStringLiteral("%1 exchanges (%2 logged), %3 + %4 bytes; limit %5 = requests' wire %6 + "
                       "turnarounds %7")
            .arg(exchanges)
            .arg(log.requests)
            .arg(log.requestBytes)
            .arg(log.replyBytes)
            .arg(seconds(limit), seconds(LineLog::wireSeconds(log.requestBytes, baud)),
                 seconds(log.turnaroundSeconds));
    const QString figure =
        QStringLiteral("%1 (%2 x)").arg(seconds(run.seconds)).arg(ratio, 0, 'f', 4);
    if (target)
        table.add(Section, name, figure, reference, QStringLiteral("<= 1.05 x"), ratio <= 1.05);
    else
        table.inform(Section, name, figure, reference);
}

void scanRow(BenchTable &table, bool quick)
{
    QTemporaryDir folder;
    const QString logPath = folder.filePath(QStringLiteral("sim.log"));
    const int last = quick ? 100 : 999;
    const QString present = quick ? QStringLiteral("1,50,100") : QStringLiteral("1,500,999");
    SimulatorProcess sim(folder.path(), 62,
                         {QStringLiteral("--pace"), QString::number(Baud),
                          QStringLiteral("--timing"), QStringLiteral("-v"),
                          QStringLiteral("--station"), present});
    sim.setErrorFile(logPath);
    const QString name = QStringLiteral("scan 1-%1, stations %2 present").arg(last).arg(present);
    if (!sim.start()) {
        table.fail(Section, name, QStringLiteral("no simulator"));
        return;
    }
    const CliRun run =
        runCli({QStringLiteral("scan"), QStringLiteral("--stations"),
                QStringLiteral("1-%1").arg(last), QStringLiteral("--port"), sim.linkPath(),
                QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--quiet")});
    sim.stop();
    const LineLog log = LineLog::read(logPath);
    const qsizetype found = run.out.count(QStringLiteral("\r\n")) - 1;
    if (!run.ok || found != 3) {
        table.fail(Section, name, QStringLiteral("found %1 stations, not 3").arg(found));
        return;
    }
    // The simulator logs only the requests addressed to its stations.
    const double limit = (last - 3) * ScanTimeoutSeconds +
                         LineLog::wireSeconds(log.requestBytes, Baud) + log.turnaroundSeconds;
    const double ratio = run.seconds / limit;
    table.add(
        Section, name, QStringLiteral("%1 (%2 x)").arg(seconds(run.seconds)).arg(ratio, 0, 'f', 4),
        QStringLiteral("limit %1 = %2 x 100 ms + %3 WHO exchanges %4")
            .arg(seconds(limit))
            .arg(last - 3)
            .arg(log.requests)
            .arg(seconds(LineLog::wireSeconds(log.requestBytes, Baud) + log.turnaroundSeconds)),
        QStringLiteral("<= 1.05 x"), ratio <= 1.05);
}
} // namespace

void runCliBench(BenchTable &table, int patternCount)
{
    const bool quick = patternCount > 0;
    const QString patterns = quick ? QStringLiteral("1-%1").arg(patternCount) : QString();
    backupRow(table, QStringLiteral("2.20"), Baud, patterns, true);
    backupRow(table, QStringLiteral("1.60"), Baud, patterns, true);
    // At 9600 baud a full backup takes most of an hour; ten patterns show the rate.
    backupRow(table, QStringLiteral("2.20"), 9600, QStringLiteral("1-10"), false);
    scanRow(table, quick);
}
