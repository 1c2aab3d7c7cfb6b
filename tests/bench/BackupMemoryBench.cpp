/*
 * Measures what backup, diff and restore runs cost in memory and processor time, and reports them
 * as table rows with a limit. The smallest Qt Core program is run first, because the median of its
 * peaks sets the memory limit for the rows that follow. Then, for each firmware, one simulator
 * serves repeated rounds of backup, diff and restore, in that order, since the last two read the
 * file the backup wrote. Every child goes through the same measuring helper, so its figures and
 * the reference's are comparable. Failures travel as flags or empty lists and end as failed rows.
 */
#include "BackupMemoryBench.h"

#include "BenchTable.h"
#include "SimulatorProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

#ifndef VQ742_CLI_PATH
#define VQ742_CLI_PATH ""
#endif
#ifndef VQ742_CORE_REFERENCE_PATH
#define VQ742_CORE_REFERENCE_PATH ""
#endif
#ifndef VQ742_PEAK_MEMORY_PATH
#define VQ742_PEAK_MEMORY_PATH ""
#endif

namespace {
const QString Section = QStringLiteral("vq742-cli backups, memory and processor time");
// The limit is factor times reference plus allowance: a reference of 10240 KiB gives 1.5 * 10240 +
// 5120 = 20480 KiB, that is 20 MiB. The target texts in the table spell these numbers out again,
// so change both together.
constexpr double MemoryFactor = 1.5;
constexpr double MemoryAllowanceKiB = 5 * 1024;
constexpr double ExchangeCpuSeconds = 0.12e-3;

// One child run to its end through vq742-peak-memory, which starts it from a small process
// (a child started from this one would count this process's memory as its own until it
// executes) and writes the child's own peak memory and processor time; its standard output goes
// to `output`.
struct MeasuredRun
{
    // Stays false unless both figures were read, so the other fields count only when this is true.
    bool ended = false;
    int exitCode = -1;
    double peakKiB = 0;
    double cpuSeconds = 0;
};

// Runs the helper with the report path, the program and its arguments, waits, then parses the
// report. Any early return hands back a run with `ended` false, which callers take as a failure.
MeasuredRun runMeasured(const QString &program, const QStringList &arguments, const QString &output)
{
    MeasuredRun run;
    const QString report = output + QStringLiteral(".peak");
    // Repetitions reuse the same output path and so the same report name; a report left from an
    // earlier run would otherwise be read as this one's.
    QFile::remove(report);
    QProcess process;
    process.setStandardOutputFile(output);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral(VQ742_PEAK_MEMORY_PATH), QStringList{report, program} + arguments);
    // Waits up to an hour, in milliseconds. The wait also fails when the helper could not be
    // started.
    if (!process.waitForFinished(3600 * 1000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return run;
    // Two numbers separated by one space, peak first. A missing one becomes an empty array, whose
    // conversion fails and leaves `ended` false.
    const QList<QByteArray> figures = file.readAll().trimmed().split(' ');
    bool peakRead = false;
    bool cpuRead = false;
    run.peakKiB = figures.value(0).toDouble(&peakRead);
    run.cpuSeconds = figures.value(1).toDouble(&cpuRead);
    run.ended = peakRead && cpuRead;
    run.exitCode = process.exitCode();
    return run;
}

// The peaks of one command over the repetitions.
struct CommandFigures
{
    std::vector<double> peaksKiB;
    std::vector<double> exchangeCpuSeconds; // backups only
    // One failed repetition is enough to fail the command's memory row, whatever peaks were
    // gathered.
    bool failed = false;
};

struct FirmwareFigures
{
    CommandFigures backup;
    CommandFigures diff;
    CommandFigures restore;
    QString fileSize;
};

FirmwareFigures measureFirmware(const QString &firmware, int repetitions)
{
    FirmwareFigures figures;
    QTemporaryDir folder;
    // A folder of this run's own, so that runs side by side keep to their own files.
    const QTemporaryDir scratch(scratchFolder(folder) + QStringLiteral("/bench_vq742-XXXXXX"));
    const QString file = scratch.filePath(QStringLiteral("backup-%1.csv").arg(firmware));
    const QString output = folder.filePath(QStringLiteral("out.csv"));
    SimulatorProcess sim(
        folder.path(), 63,
        {QStringLiteral("--pace"), QStringLiteral("off"), QStringLiteral("--firmware"), firmware});
    // All three commands are marked, so each still gets its row, as failed.
    if (!sim.start()) {
        figures.backup.failed = figures.diff.failed = figures.restore.failed = true;
        return figures;
    }
    const QStringList common = {QStringLiteral("--port"), sim.linkPath(),
                                QStringLiteral("--format"), QStringLiteral("csv"),
                                QStringLiteral("--quiet")};
    const QString cli = QStringLiteral(VQ742_CLI_PATH);
    for (int i = 0; i < repetitions; ++i) {
        const MeasuredRun backup = runMeasured(
            cli, QStringList{QStringLiteral("backup"), QStringLiteral("-o"), file} + common,
            output);
        // The backup's standard output is a header and one row of figures; index 3 of that row is
        // the exchange count. A row "1,b.csv,900,45,3.2" gives 45. An unreadable or short table
        // gives 0, which is treated as a failure below and so never divides.
        QFile table(output);
        // station,file,registers,exchanges,seconds
        const qint64 exchanges =
            table.open(QIODevice::ReadOnly)
                ? table.readAll().split('\n').value(1).split(',').value(3).toLongLong()
                : 0;
        // Without a good backup the diff and restore have no file to compare, so the rounds end
        // here.
        if (!backup.ended || backup.exitCode != 0 || exchanges <= 0) {
            figures.backup.failed = true;
            break;
        }
        figures.backup.peaksKiB.push_back(backup.peakKiB);
        // Dividing by the exchanges makes backups of different length comparable: 0.09 s over 1000
        // exchanges is 0.09 ms each.
        figures.backup.exchangeCpuSeconds.push_back(backup.cpuSeconds / double(exchanges));
        figures.fileSize = mib(double(QFileInfo(file).size()) / 1024.0);
        // The running set-points and run time move: a diff finds them, exit status 3.
        const MeasuredRun diff = runMeasured(
            cli, QStringList{QStringLiteral("diff"), file, QStringLiteral("--live")} + common,
            output);
        if (!diff.ended || (diff.exitCode != 0 && diff.exitCode != 3))
            figures.diff.failed = true;
        else
            figures.diff.peaksKiB.push_back(diff.peakKiB);
        // Without --apply: the whole comparison, no writes, so every repetition finds the same.
        const MeasuredRun restore =
            runMeasured(cli, QStringList{QStringLiteral("restore"), file} + common, output);
        if (!restore.ended || restore.exitCode != 0)
            figures.restore.failed = true;
        else
            figures.restore.peaksKiB.push_back(restore.peakKiB);
    }
    QFile::remove(file);
    return figures;
}

// Judges the median peak against the limit, so a single outlier does not decide the row. An empty
// list fails too, which covers commands never reached because the first backup failed.
void memoryRow(BenchTable &table, const QString &name, const CommandFigures &figures,
               double referenceKiB, const QString &fileSize)
{
    if (figures.failed || figures.peaksKiB.empty()) {
        table.fail(Section, name, QStringLiteral("the command failed"));
        return;
    }
    const double peak = BenchStats::median(figures.peaksKiB);
    const double limit = MemoryFactor * referenceKiB + MemoryAllowanceKiB;
    table.add(Section, name, spread(figures.peaksKiB, mib),
              QStringLiteral("file %1; minimal QCoreApplication %2, limit %3")
                  .arg(fileSize, mib(referenceKiB), mib(limit)),
              QStringLiteral("<= 1.5 x + 5 MiB"), peak <= limit);
}
} // namespace

void runBackupMemoryBench(BenchTable &table, int repetitions)
{
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("out"));
    std::vector<double> referencePeaks;
    for (int i = 0; i < repetitions; ++i) {
        const MeasuredRun reference =
            runMeasured(QStringLiteral(VQ742_CORE_REFERENCE_PATH), {}, output);
        if (reference.ended && reference.exitCode == 0)
            referencePeaks.push_back(reference.peakKiB);
    }
    // With no reference there is no limit to judge by, so one failed row stands for the whole part
    // and no command is run.
    if (referencePeaks.empty()) {
        table.fail(Section, QStringLiteral("peak memory"),
                   QStringLiteral("the minimal QCoreApplication did not run"));
        return;
    }
    const double referenceKiB = BenchStats::median(referencePeaks);
    table.inform(Section, QStringLiteral("minimal QCoreApplication, peak memory"),
                 spread(referencePeaks, mib));
    for (const QString &firmware : {QStringLiteral("2.20"), QStringLiteral("1.60")}) {
        const FirmwareFigures figures = measureFirmware(firmware, repetitions);
        memoryRow(table, QStringLiteral("backup fw %1, peak memory").arg(firmware), figures.backup,
                  referenceKiB, figures.fileSize);
        memoryRow(table, QStringLiteral("diff --live fw %1, peak memory").arg(firmware),
                  figures.diff, referenceKiB, figures.fileSize);
        memoryRow(table, QStringLiteral("restore fw %1, peak memory").arg(firmware),
                  figures.restore, referenceKiB, figures.fileSize);
        const QString name = QStringLiteral("backup fw %1, CPU per exchange").arg(firmware);
        // Empty when the simulator did not start or the first backup failed; the next firmware is
        // still measured.
        if (figures.backup.exchangeCpuSeconds.empty()) {
            table.fail(Section, name, QStringLiteral("the backup failed"));
            continue;
        }
        const double cpu = BenchStats::median(figures.backup.exchangeCpuSeconds);
        table.add(Section, name, spread(figures.backup.exchangeCpuSeconds, ms),
                  QStringLiteral("processor time of the whole run, simulator unpaced"),
                  QStringLiteral("<= 0.12 ms"), cpu <= ExchangeCpuSeconds);
    }
}
