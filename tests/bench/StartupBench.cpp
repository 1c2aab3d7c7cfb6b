#include "StartupBench.h"

#include "BenchTable.h"
#include "NameLists.h"
#include "SimulatorProcess.h"
#include "VirtualDisplay.h"
#include "WindowDamageWatcher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

extern char **environ;

namespace {
const QString Section =
    QStringLiteral("3. Cold start and memory, against a minimal Qt Widgets program");
const QString CliSection = QStringLiteral(
    "3. vq742-cli's start, against a minimal Qt Core program and a plain serial-port client");

// The environment of a start on `platform` ("xcb" on the X display `display`, or "offscreen").
QProcessEnvironment platformEnvironment(const QString &platform, const QString &display = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}

// The processor time the process `pid` has had so far, all its threads, in seconds; 0 where
// the system does not say (Linux does, in /proc).
double processorTime(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double seconds = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (file.open(QIODevice::ReadOnly))
            seconds += file.readAll().split(' ').value(0).toDouble() * 1e-9;
    }
    return seconds;
}

struct FirstPaint
{
    double seconds = 0;
    double processorSeconds = 0; // the program's own, up to the same moment
};

// The program `program` started in `env`, with its standard error read from the start
// (`log`) or not.
void startProgram(QProcess &process, const QString &program, const QProcessEnvironment &env,
                  bool log)
{
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    if (log)
        process.setReadChannel(QProcess::StandardError);
    else
        process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {});
}

void stopProgram(QProcess &process)
{
    process.kill();
    process.waitForFinished(5000);
}

// From starting `program` until its first window's content is drawn on the X server, as the
// server itself reports it to `watcher`: what a user sees, with nothing asked of the program.
std::optional<FirstPaint> timeToFirstDamage(const QString &program, const QProcessEnvironment &env,
                                            WindowDamageWatcher &watcher)
{
    watcher.reset();
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    startProgram(process, program, env, false);
    std::optional<FirstPaint> paint;
    if (watcher.waitForFirstPaint(QDeadlineTimer(10000)))
        paint = FirstPaint{double(clock.nsecsElapsed()) * 1e-9, processorTime(process.processId())};
    stopProgram(process);
    return paint;
}

// From starting `program` until Qt has painted its first window and flushed it, where there is
// no server to ask (offscreen): Qt's own painting log says when it flushes. Writing the log
// costs the program a little of its own, more the more widgets it paints.
std::optional<FirstPaint> timeToLoggedFlush(const QString &program, QProcessEnvironment env)
{
    QProcess process;
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting=true"));
    env.insert(QStringLiteral("QT_ASSUME_STDERR_HAS_CONSOLE"), QStringLiteral("1"));
    QElapsedTimer clock;
    clock.start();
    startProgram(process, program, env, true);
    std::optional<FirstPaint> paint;
    QByteArray seen;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        if (!process.waitForReadyRead(100))
            continue;
        seen += process.readAllStandardError();
        if (seen.contains("qt.widgets.painting: Flushing")) {
            paint =
                FirstPaint{double(clock.nsecsElapsed()) * 1e-9, processorTime(process.processId())};
            break;
        }
    }
    stopProgram(process);
    return paint;
}

// Cold starts of the program and of the reference in interleaved pairs, each pair in turn
// led by the other, so that a busy moment of the machine or a warm cache falls on both alike.
void compareStarts(
    BenchTable &table, const QString &display,
    const std::function<std::optional<FirstPaint>(const QString &)> &timeToFirstPaint, int pairs,
    bool decides)
{
    const QString program = QStringLiteral(VQ742_PROGRAM_PATH);
    const QString reference = QStringLiteral(VQ742_REFERENCE_PATH);
    // One start each unmeasured: the first loads the libraries from disk.
    timeToFirstPaint(reference);
    timeToFirstPaint(program);
    std::vector<double> programTimes;
    std::vector<double> referenceTimes;
    std::vector<double> pairRatios;
    std::vector<double> programCpu;
    std::vector<double> referenceCpu;
    for (int i = 0; i < pairs; ++i) {
        std::optional<FirstPaint> p;
        std::optional<FirstPaint> r;
        if (i % 2 == 0) {
            r = timeToFirstPaint(reference);
            p = timeToFirstPaint(program);
        } else {
            p = timeToFirstPaint(program);
            r = timeToFirstPaint(reference);
        }
        if (!p || !r)
            continue;
        programTimes.push_back(p->seconds);
        referenceTimes.push_back(r->seconds);
        pairRatios.push_back(p->seconds / r->seconds);
        programCpu.push_back(p->processorSeconds);
        referenceCpu.push_back(r->processorSeconds);
    }
    const QString name = QStringLiteral("cold start to first paint, %1").arg(display);
    if (programTimes.size() < std::size_t(pairs) / 2) {
        table.fail(Section, name,
                   QStringLiteral("no paint seen in %1 of %2 pairs")
                       .arg(std::size_t(pairs) - programTimes.size())
                       .arg(pairs));
        return;
    }
    table.inform(Section, name + QStringLiteral(", vq742"), spread(programTimes, ms),
                 QStringLiteral("%1 pairs").arg(programTimes.size()));
    table.inform(Section, name + QStringLiteral(", reference"), spread(referenceTimes, ms));
    const BenchStats::Ratio ratio = BenchStats::ratioOfMedians(programTimes, referenceTimes);
    const QString figure = QStringLiteral("%1 (90 % %2 - %3)")
                               .arg(plain(ratio.ofMedians), plain(ratio.low), plain(ratio.high));
    const QString against = QStringLiteral("pair ratios %1").arg(spread(pairRatios));
    if (decides)
        table.add(Section, name + QStringLiteral(", ratio of medians"), figure, against,
                  QStringLiteral("<= 1.1"), ratio.ofMedians <= 1.1);
    else
        table.inform(Section, name + QStringLiteral(", ratio of medians"), figure, against);
    // What the start asks of the processor, which a busy machine turns into waiting.
    if (BenchStats::median(referenceCpu) > 0)
        table.inform(Section, QStringLiteral("  processor time to first paint, vq742"),
                     spread(programCpu, ms),
                     QStringLiteral("reference %1, ratio of medians %2")
                         .arg(spread(referenceCpu, ms), plain(BenchStats::median(programCpu) /
                                                              BenchStats::median(referenceCpu))));
}

// The "<stage> ... VmHWM n" lines a program prints, in KiB, by stage.
std::vector<std::pair<QString, long long>> peakFigures(const QString &program,
                                                       const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(platformEnvironment(QStringLiteral("offscreen")));
    process.start(program, arguments);
    std::vector<std::pair<QString, long long>> figures;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return figures;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fputs(process.readAllStandardError().constData(), stderr);
        return figures;
    }
    static const QRegularExpression line(QStringLiteral("^(\\w+).* VmHWM (\\d+)$"),
                                         QRegularExpression::MultilineOption);
    auto it = line.globalMatch(QString::fromLatin1(process.readAllStandardOutput()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        figures.emplace_back(m.captured(1), m.captured(2).toLongLong());
    }
    return figures;
}

void comparePeaks(BenchTable &table, int repetitions)
{
    const QString reference = QStringLiteral(VQ742_REFERENCE_PATH);
    const QString session = QStringLiteral(VQ742_SESSION_PATH);
    QTemporaryDir folder;
    copyNameLists(folder.path());
    constexpr int Port = 3;
    SimulatorProcess sim(folder.path(), Port, {QStringLiteral("--pace"), QStringLiteral("off")});
    if (!sim.start()) {
        table.fail(Section, QStringLiteral("peak resident memory"), QStringLiteral("no simulator"));
        return;
    }
    // The session's stages, in the order it prints them, and the bound of each against the
    // reference. Once every grid has been read whole the program holds what the reference
    // has nothing of: 512 user parameters and 311 texts with their names, in their windows.
    struct Stage
    {
        const char *printed;
        const char *name;
        double bound;
    };
    const Stage stages[] = {
        {"started", "peak memory after start", 1.3},
        {"windows", "peak memory after every command window", 1.3},
        {"grids", "peak memory after every grid read once, all registers", 1.4},
        {"capture", "peak memory after a display capture too", 1.4},
    };
    std::vector<double> referencePeaks;
    std::vector<std::vector<double>> peaks(std::size(stages));
    for (int i = 0; i < repetitions; ++i) {
        const auto r = peakFigures(reference, {QStringLiteral("--memory")});
        const auto s = peakFigures(session, {folder.path(), QString::number(Port)});
        if (r.size() != 1 || s.size() != std::size(stages))
            continue;
        referencePeaks.push_back(double(r[0].second));
        for (std::size_t k = 0; k < s.size(); ++k) {
            if (s[k].first == QLatin1String(stages[k].printed))
                peaks[k].push_back(double(s[k].second));
        }
    }
    if (referencePeaks.empty() || peaks.back().size() != referencePeaks.size()) {
        table.fail(Section, QStringLiteral("peak resident memory"),
                   QStringLiteral("the session did not finish"));
        return;
    }
    const double r = BenchStats::median(referencePeaks);
    const QString against = QStringLiteral("reference %1, %2 runs")
                                .arg(spread(referencePeaks, mib))
                                .arg(referencePeaks.size());
    for (std::size_t k = 0; k < std::size(stages); ++k) {
        const double p = BenchStats::median(peaks[k]);
        table.add(Section, QString::fromLatin1(stages[k].name),
                  QStringLiteral("%1, ratio %2").arg(spread(peaks[k], mib), plain(p / r)), against,
                  QStringLiteral("ratio <= %1").arg(stages[k].bound), p / r <= stages[k].bound);
    }
}
// The seconds from starting `command` (the program, then its arguments) to reaping it, its
// output thrown away; none when it could not start or did not exit 0.
std::optional<double> secondsToExit(const QStringList &command)
{
    std::vector<QByteArray> words;
    for (const QString &word : command)
        words.push_back(word.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// vq742-cli and its yardstick run to their end in interleaved pairs, each pair in turn led by
// the other: the ratio of the medians, within 1.1.
void compareCliRuns(BenchTable &table, const QString &name, const QStringList &program,
                    const QStringList &reference, int pairs)
{
    // One run each unmeasured: the first loads the libraries from disk.
    secondsToExit(reference);
    secondsToExit(program);
    std::vector<double> programTimes;
    std::vector<double> referenceTimes;
    std::vector<double> pairRatios;
    for (int i = 0; i < pairs; ++i) {
        std::optional<double> p;
        std::optional<double> r;
        if (i % 2 == 0) {
            r = secondsToExit(reference);
            p = secondsToExit(program);
        } else {
            p = secondsToExit(program);
            r = secondsToExit(reference);
        }
        if (!p || !r) {
            table.fail(CliSection, name, QStringLiteral("a run failed: ") + program.join(u' '));
            return;
        }
        programTimes.push_back(*p);
        referenceTimes.push_back(*r);
        pairRatios.push_back(*p / *r);
    }
    table.inform(CliSection, name + QStringLiteral(", vq742-cli"), spread(programTimes, ms),
                 QStringLiteral("%1 pairs").arg(pairs));
    table.inform(CliSection, name + QStringLiteral(", reference"), spread(referenceTimes, ms));
    const BenchStats::Ratio ratio = BenchStats::ratioOfMedians(programTimes, referenceTimes);
    table.add(CliSection, name + QStringLiteral(", ratio of medians"),
              QStringLiteral("%1 (90 % %2 - %3)")
                  .arg(plain(ratio.ofMedians), plain(ratio.low), plain(ratio.high)),
              QStringLiteral("pair ratios %1").arg(spread(pairRatios)), QStringLiteral("<= 1.1"),
              ratio.ofMedians <= 1.1);
}

// vq742-cli --version against the smallest Qt Core program, and read who against a plain Qt
// Serial Port client asking the same of the unpaced simulator.
void compareCliStarts(BenchTable &table, int pairs)
{
    const QString cli = QStringLiteral(VQ742_CLI_PATH);
    compareCliRuns(table, QStringLiteral("--version"), {cli, QStringLiteral("--version")},
                   {QStringLiteral(VQ742_CORE_REFERENCE_PATH)}, pairs);
    QTemporaryDir folder;
    SimulatorProcess sim(folder.path(), 63, {QStringLiteral("--pace"), QStringLiteral("off")});
    if (!sim.start()) {
        table.fail(CliSection, QStringLiteral("read who"), QStringLiteral("no simulator"));
        return;
    }
    compareCliRuns(table, QStringLiteral("read who"),
                   {cli, QStringLiteral("read"), QStringLiteral("who"), QStringLiteral("--port"),
                    sim.linkPath()},
                   {QStringLiteral(VQ742_SERIAL_REFERENCE_PATH), sim.linkPath()}, pairs);
}
} // namespace

void runStartupBench(BenchTable &table, int pairs)
{
    // Short runs: twice as many pairs as the window's starts.
    compareCliStarts(table, 2 * pairs);
    VirtualDisplay display;
    WindowDamageWatcher watcher;
    if (!display.start())
        table.fail(Section, QStringLiteral("cold start on X"), display.error());
    else if (!watcher.open(display.name()))
        table.fail(Section, QStringLiteral("cold start on X"), watcher.error());
    else {
        const QProcessEnvironment env = platformEnvironment(QStringLiteral("xcb"), display.name());
        compareStarts(
            table, QStringLiteral("X (Xvfb)"),
            [&](const QString &program) { return timeToFirstDamage(program, env, watcher); }, pairs,
            true);
    }
    const QProcessEnvironment offscreen = platformEnvironment(QStringLiteral("offscreen"));
    compareStarts(
        table, QStringLiteral("offscreen, Qt's painting log"),
        [&](const QString &program) { return timeToLoggedFlush(program, offscreen); }, pairs,
        false);
    comparePeaks(table, pairs >= 30 ? 5 : 2);
}
