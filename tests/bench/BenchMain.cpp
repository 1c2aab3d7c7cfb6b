// ./bench: every benchmark of the program in one run, one table, exit status 1 when a target
// is missed. Not part of the test suite: figures on a shared machine are noisy, so the targets
// are ratios against a reference measured in the same run, or generous bounds, on medians of
// interleaved repetitions.
// Usage: bench_vq742 [--quick] [PART]...  (no names: all of them; the parts are listed below)
#include "BackupMemoryBench.h"
#include "BenchTable.h"
#include "CaptureBench.h"
#include "CliBench.h"
#include "LinkBench.h"
#include "LogBench.h"
#include "ScreenBench.h"
#include "StartupBench.h"
#include "ToolsBench.h"
#include "TrendBench.h"
#include "windows/GroupFrameStyle.h"

#include <QApplication>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
QtMessageHandler defaultHandler = nullptr;

// The offscreen platform's remarks about what it cannot do say nothing about the program.
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && (message.contains(QLatin1String("propagateSizeHints")) ||
                                 message.startsWith(QLatin1String("QStandardPaths:"))))
        return;
    defaultHandler(type, context, message);
}

// One part of ./bench: its name on the command line, and how many repetitions it takes in a
// full run and with --quick. A new part is one row here.
struct BenchPart
{
    const char *name;
    void (*run)(BenchTable &table, int repetitions);
    int repetitions;
    int quickRepetitions;
};

constexpr BenchPart Parts[] = {
    {"screen", runScreenBench, 60, 10},
    {"link", runLinkBench, 100, 10},
    // Interleaved pairs of starts on each display.
    {"start", runStartupBench, 80, 10},
    {"capture", runCaptureBench, 5, 2},
    // Its "repetitions" are the patterns the backups take, 0 for all of them.
    {"cli", runCliBench, 0, 10},
    // Its "repetitions" are the seconds of the run at 1 s intervals.
    {"log", runLogBench, 120, 20},
    {"backup-memory", runBackupMemoryBench, 3, 1},
    {"tools", runToolsBench, 0, 10},
    {"trend", runTrendBench, 400, 50},
};
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Values are entered with "." whatever the regional settings; shown ones are typed back.
    QLocale::setDefault(QLocale::c());
    defaultHandler = qInstallMessageHandler(quietOffscreen);
    QApplication app(argc, argv);
    // The windows are measured in the style the program gives them.
    GroupFrameStyle::installOverFusion();
    bool quick = false;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
            continue;
        }
        const QString name = QString::fromLocal8Bit(argv[i]);
        if (std::none_of(std::begin(Parts), std::end(Parts),
                         [&](const BenchPart &p) { return name == QLatin1String(p.name); })) {
            std::fprintf(stderr, "bench_vq742: no part %s\n", argv[i]);
            return 2;
        }
        only << name;
    }

    BenchTable table;
    for (const BenchPart &part : Parts) {
        if (only.isEmpty() || only.contains(QLatin1String(part.name)))
            part.run(table, quick ? part.quickRepetitions : part.repetitions);
    }
    table.print();
    return table.allMet() ? 0 : 1;
}
