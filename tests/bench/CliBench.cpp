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
// that completed a request to the last byte of its reply (paced, the request's wire time after
// that read and the reply's included).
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

// One backup against the simulator at `pace` ("off" or a baud rate); its wall time and what
// the simulator logged.
struct BackupRun
{
    CliRun cli;
    LineLog log;
};

BackupRun runBackup(const QString &firmware, const QString &pace, const QString &patterns)
{
    QTemporaryDir folder;
    const QString logPath = folder.filePath(QStringLiteral("sim.log"));
    SimulatorProcess sim(folder.path(), 60,
                         {QStringLiteral("--pace"), pace, QStringLiteral("--timing"),
                          QStringLiteral("-v"), QStringLiteral("--firmware"), firmware});
    sim.setErrorFile(logPath);
    BackupRun run;
    if (!sim.start())
        return run;
    QStringList arguments = {QStringLiteral("backup"),
                             QStringLiteral("-o"),
                             folder.filePath(QStringLiteral("backup.csv")),
                             QStringLiteral("--port"),
                             sim.linkPath(),
                             QStringLiteral("--format"),
                             QStringLiteral("csv"),
                             QStringLiteral("--quiet")};
    if (pace != QLatin1String("off"))
        arguments << QStringLiteral("--settings") << QStringLiteral("%1,N,8,1").arg(pace);
    if (!patterns.isEmpty())
        arguments << QStringLiteral("--patterns") << patterns;
    run.cli = runCli(arguments);
    sim.stop();
    run.log = LineLog::read(logPath);
    return run;
}

// A backup of one station against the line's limit: the wire time of all its requests and
// replies, both paced by the simulator as a UART would, plus the simulator's own turnaround.
// Paced, the simulator's logged turnaround holds the wire time of each request and its reply:
// what it logged beyond that is its own time, its pacing's lateness included, and that is the
// turnaround taken. The same backup unpaced shows its turnaround without the pacing.
void backupRow(BenchTable &table, const QString &firmware, int baud, const QString &patterns,
               bool target)
{
    const QString name =
        QStringLiteral("backup fw %1 at %2 baud%3")
            .arg(firmware)
            .arg(baud)
            .arg(patterns.isEmpty() ? QString() : QStringLiteral(", patterns ") + patterns);
    const BackupRun unpaced = runBackup(firmware, QStringLiteral("off"), patterns);
    const BackupRun paced = runBackup(firmware, QString::number(baud), patterns);
    if (!unpaced.cli.ok || !paced.cli.ok || paced.log.requests == 0 ||
        paced.log.requests != unpaced.log.requests) {
        table.fail(Section, name, QStringLiteral("the backup failed"));
        return;
    }
    // The program's own count: station,file,registers,exchanges,seconds.
    const QString exchanges =
        paced.cli.out.split(QStringLiteral("\r\n")).value(1).split(QLatin1Char(',')).value(3);
    const double requestWire = LineLog::wireSeconds(paced.log.requestBytes, baud);
    const double replyWire = LineLog::wireSeconds(paced.log.replyBytes, baud);
    const double turnaround = paced.log.turnaroundSeconds - requestWire - replyWire;
    const double limit = requestWire + replyWire + turnaround;
    const double ratio = paced.cli.seconds / limit;
    // What the program and the pseudo-terminal add to each exchange beyond the wire and the
    // simulator's work.
    const double overhead = (paced.cli.seconds - limit) / double(paced.log.requests);
    const QString reference =
        QStringLiteral("%1 exchanges (%2 logged); limit %3 = wire %4 (%5 + %6 bytes) + simulator "
                       "%7 (unpaced %8); beyond that %9 an exchange")
            .arg(exchanges)
            .arg(paced.log.requests)
            .arg(seconds(limit), seconds(requestWire + replyWire))
            .arg(paced.log.requestBytes)
            .arg(paced.log.replyBytes)
            .arg(seconds(turnaround), seconds(unpaced.log.turnaroundSeconds), ms(overhead));
    const QString figure =
        QStringLiteral("%1 (%2 x)").arg(seconds(paced.cli.seconds)).arg(ratio, 0, 'f', 4);
    if (target)
        table.add(Section, name, figure, reference, QStringLiteral("<= 1.03 x"), ratio <= 1.03);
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
    // The simulator logs every request and replies to its three stations: their exchanges are
    // its turnaround, which holds the requests' and the replies' wire time.
    const double answered = log.turnaroundSeconds;
    const double limit = (last - 3) * ScanTimeoutSeconds + answered;
    const double ratio = run.seconds / limit;
    table.add(Section, name,
              QStringLiteral("%1 (%2 x)").arg(seconds(run.seconds)).arg(ratio, 0, 'f', 4),
              QStringLiteral("limit %1 = %2 x 100 ms + 3 WHO exchanges %3")
                  .arg(seconds(limit))
                  .arg(last - 3)
                  .arg(seconds(answered)),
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
