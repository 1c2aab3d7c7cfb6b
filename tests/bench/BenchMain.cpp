// ./bench: every benchmark of the program in one run, one table, exit status 1 when a target
// is missed. Not part of the test suite: figures on a shared machine are noisy, so the targets
// are ratios against a reference measured in the same run, or generous bounds.
// Usage: bench_vq742 [--quick] [screen|link|start|capture]...  (no names: all of them)
#include "BenchTable.h"
#include "CaptureBench.h"
#include "LinkBench.h"
#include "ScreenBench.h"
#include "StartupBench.h"

#include <QApplication>
#include <QLocale>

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
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Values are entered with "." whatever the regional settings; shown ones are typed back.
    QLocale::setDefault(QLocale::c());
    defaultHandler = qInstallMessageHandler(quietOffscreen);
    QApplication app(argc, argv);
    bool quick = false;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            only << QString::fromLocal8Bit(argv[i]);
    }
    const auto wanted = [&](const char *name) {
        return only.isEmpty() || only.contains(QLatin1String(name));
    };

    BenchTable table;
    if (wanted("screen"))
        runScreenBench(table, quick ? 10 : 60);
    if (wanted("link"))
        runLinkBench(table, quick ? 10 : 100);
    if (wanted("start"))
        runStartupBench(table, quick ? 3 : 10);
    if (wanted("capture"))
        runCaptureBench(table, quick ? 2 : 5);
    table.print();
    return table.allMet() ? 0 : 1;
}
