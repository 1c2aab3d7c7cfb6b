#include "StartupBench.h"

#include "BenchTable.h"
#include "SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <vector>

namespace {
const QString Section =
    QStringLiteral("3. Cold start and memory, against a minimal Qt Widgets program");

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Seconds from starting `program` until Qt has painted its first window and flushed it to the
// screen; measured from outside, with no hook in the program: Qt's own painting log says when
// it flushes.
std::optional<double> timeToFirstPaint(const QString &program)
{
    QProcess process;
    QProcessEnvironment env = offscreen();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting=true"));
    env.insert(QStringLiteral("QT_ASSUME_STDERR_HAS_CONSOLE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    std::optional<double> seconds;
    QByteArray seen;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        if (!process.waitForReadyRead(100))
            continue;
        seen += process.readAllStandardError();
        if (seen.contains("qt.widgets.painting: Flushing")) {
            seconds = double(clock.nsecsElapsed()) * 1e-9;
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return seconds;
}

// The "VmHWM n" figures a program prints, in KiB.
std::vector<long long> peakFigures(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.start(program, arguments);
    std::vector<long long> figures;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return figures;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fputs(process.readAllStandardError().constData(), stderr);
        return figures;
    }
    static const QRegularExpression line(QStringLiteral("VmHWM (\\d+)"));
    auto it = line.globalMatch(QString::fromLatin1(process.readAllStandardOutput()));
    while (it.hasNext())
        figures.push_back(it.next().captured(1).toLongLong());
    return figures;
}

QString mib(double kib)
{
    return QString::number(kib / 1024.0, 'f', 1) + QStringLiteral(" MiB");
}
} // namespace

void runStartupBench(BenchTable &table, int pairs)
{
    const QString program = QStringLiteral(VQ742_PROGRAM_PATH);
    const QString reference = QStringLiteral(VQ742_REFERENCE_PATH);
    const QString session = QStringLiteral(VQ742_SESSION_PATH);

    // Interleaved pairs: the reference, then the program.
    std::vector<double> programTimes;
    std::vector<double> referenceTimes;
    for (int i = 0; i < pairs; ++i) {
        if (const auto t = timeToFirstPaint(reference))
            referenceTimes.push_back(*t);
        if (const auto t = timeToFirstPaint(program))
            programTimes.push_back(*t);
    }
    if (programTimes.empty() || referenceTimes.empty()) {
        table.fail(Section, QStringLiteral("start to first painted window"),
                   QStringLiteral("no paint seen"));
    } else {
        const double p = BenchStats::median(programTimes);
        const double r = BenchStats::median(referenceTimes);
        table.add(Section, QStringLiteral("start to first painted window (vq742)"),
                  QStringLiteral("%1, ratio %2").arg(ms(p)).arg(p / r, 0, 'f', 3),
                  QStringLiteral("reference %1, %2 pairs").arg(ms(r)).arg(programTimes.size()),
                  QStringLiteral("ratio <= 1.1"), p / r <= 1.1);
    }

    std::vector<double> referencePeaks;
    std::vector<double> windowPeaks;
    std::vector<double> capturePeaks;
    QTemporaryDir folder;
    constexpr int Port = 3;
    SimulatorProcess sim(folder.path(), Port, {QStringLiteral("--pace"), QStringLiteral("off")});
    const bool simulator = sim.start();
    for (int i = 0; simulator && i < 3; ++i) {
        const std::vector<long long> r = peakFigures(reference, {QStringLiteral("--memory")});
        const std::vector<long long> s =
            peakFigures(session, {folder.path(), QString::number(Port)});
        if (r.size() == 1)
            referencePeaks.push_back(double(r[0]));
        if (s.size() == 2) {
            windowPeaks.push_back(double(s[0]));
            capturePeaks.push_back(double(s[1]));
        }
    }
    if (referencePeaks.empty() || windowPeaks.empty()) {
        table.fail(Section, QStringLiteral("peak resident memory"),
                   simulator ? QStringLiteral("the session did not finish")
                             : QStringLiteral("no simulator"));
        return;
    }
    const double r = BenchStats::median(referencePeaks);
    const QString against = QStringLiteral("reference %1").arg(mib(r));
    const double w = BenchStats::median(windowPeaks);
    const double c = BenchStats::median(capturePeaks);
    table.add(Section, QStringLiteral("peak memory after every command window"),
              QStringLiteral("%1, ratio %2").arg(mib(w)).arg(w / r, 0, 'f', 3), against,
              QStringLiteral("ratio <= 1.3"), w / r <= 1.3);
    table.add(Section, QStringLiteral("peak memory after a display capture"),
              QStringLiteral("%1, ratio %2").arg(mib(c)).arg(c / r, 0, 'f', 3), against,
              QStringLiteral("ratio <= 1.3"), c / r <= 1.3);
}
