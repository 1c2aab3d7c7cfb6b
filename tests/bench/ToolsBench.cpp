/*
 * Runs the same backup twice against one simulator, first as a vq742-cli process and then through
 * a BackupWindow in this process, and judges the second time against the first. The runs follow
 * one another because they share the simulator's link, and each writes its own file in a scratch
 * folder. Either helper returns no value on failure, which turns the whole row into a failure
 * instead of a ratio.
 */
#include "ToolsBench.h"

#include "BenchTable.h"
#include "ProgramFolderOverride.h"
#include "SimulatorProcess.h"
#include "app/BackupWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#ifndef VQ742_CLI_PATH
#define VQ742_CLI_PATH ""
#endif

namespace {
const QString ToolsSection = QStringLiteral("Tools at 115200 baud");
constexpr int ToolsPort = 16;
// As a timeout this is 2 * 3600 * 1000 = 7,200,000 ms, which fits the int that waitForFinished
// takes.
constexpr int BackupHours = 2;

// The command line's backup, start to end of its process; nothing when it failed.
std::optional<double> cliBackupSeconds(const SimulatorProcess &sim, const QString &file,
                                       const QString &patterns)
{
    QStringList arguments = {
        QStringLiteral("backup"), QStringLiteral("-o"), file,
        QStringLiteral("--port"), sim.linkPath(),       QStringLiteral("--quiet")};
    if (!patterns.isEmpty())
        arguments << QStringLiteral("--patterns") << patterns;
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(VQ742_CLI_PATH), arguments);
    if (!process.waitForFinished(BackupHours * 3600 * 1000) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return double(clock.nsecsElapsed()) * 1e-9;
}

// The window's backup, "Start" to the file written; nothing when it failed.
std::optional<double> windowBackupSeconds(const QString &file, const QString &patterns)
{
    LinkSettings settings;
    // The window is given only a port number, the command line the link's path, so this must be
    // the number the simulator was started with.
    settings.portNumber = ToolsPort;
    BackupWindow window(settings);
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("File"))->setText(file);
    window.findChild<QLineEdit *>(QStringLiteral("Range"))->setText(patterns);
    const QLabel *status = window.findChild<QLabel *>(QStringLiteral("Status"));
    // Started after the window is built and shown, so only the backup counts, whereas the command
    // line's time includes its process start.
    QElapsedTimer clock;
    clock.start();
    window.findChild<QPushButton *>(QStringLiteral("Start"))->click();
    const QDeadlineTimer deadline(BackupHours * 3600 * 1000);
    // The first status text ends the wait, whether it tells of success or not; the check below
    // sorts them, and a timeout's empty text fails there too.
    while (status->text().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = double(clock.nsecsElapsed()) * 1e-9;
    if (!status->text().contains(QLatin1String("written to")))
        return std::nullopt;
    return seconds;
}
} // namespace

void runToolsBench(BenchTable &table, int patternCount)
{
    const QString patterns =
        patternCount > 0 ? QStringLiteral("1-%1").arg(patternCount) : QString();
    const QString name =
        QStringLiteral("window backup fw 2.20%1")
            .arg(patterns.isEmpty() ? QString() : QStringLiteral(", patterns ") + patterns);
    // Declared first so that it is destroyed last, after the simulator and the folder override
    // that use its path.
    QTemporaryDir folder;
    ProgramFolderOverride programFolder(folder.path());
    SimulatorProcess sim(folder.path(), ToolsPort,
                         {QStringLiteral("--pace"), QStringLiteral("115200"),
                          QStringLiteral("--firmware"), QStringLiteral("2.20")});
    if (!sim.start()) {
        table.fail(ToolsSection, name, QStringLiteral("no simulator"));
        return;
    }
    const QString cliFile = folder.filePath(QStringLiteral("cli.csv"));
    const QString windowFile = folder.filePath(QStringLiteral("window.csv"));
    const std::optional<double> cli = cliBackupSeconds(sim, cliFile, patterns);
    const std::optional<double> window = windowBackupSeconds(windowFile, patterns);
    // A window file under half the command line's size counts as failed, so a backup cut short
    // cannot pass as a fast one: against 1,000 bytes, 499 fails and 500 passes.
    if (!cli || !window || QFileInfo(windowFile).size() < QFileInfo(cliFile).size() / 2) {
        table.fail(ToolsSection, name, QStringLiteral("a backup failed"));
        return;
    }
    const double ratio = *window / *cli;
    table.add(ToolsSection, name,
              QStringLiteral("%1 s (%2 x)").arg(*window, 0, 'f', 2).arg(ratio, 0, 'f', 4),
              QStringLiteral("vq742-cli backup of the same simulator %1 s").arg(*cli, 0, 'f', 2),
              QStringLiteral("<= 1.05 x"), ratio <= 1.05);
}
