// vq742-plot: draws a logged run for vq742-cli's plot and log --plot. It is the one part of
// the command-line tools that uses Qt Gui, so that vq742-cli itself needs only Qt Core and
// Qt Serial Port; it paints on Qt Gui's offscreen platform and needs no display.
//
// Usage: vq742-plot LOG.csv OUTPUT.png|OUTPUT.svg [STATION [WIDTH HEIGHT]], or --version
#include "link/BuildInfo.h"
#include "plot/PlotFile.h"

#include <QGuiApplication>

#include <cstdio>

namespace {
QtMessageHandler defaultHandler = nullptr;

// Qt Gui's remark that it made itself a runtime folder says nothing about the picture.
void quietRuntimeFolder(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    defaultHandler(type, context, message);
}
} // namespace

int main(int argc, char *argv[])
{
    // Whatever the desktop's platform: a picture is drawn the same with or without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(quietRuntimeFolder);
    QGuiApplication app(argc, argv);
    const QStringList words = QCoreApplication::arguments().mid(1);
    if (words == QStringList{QStringLiteral("--version")}) {
        std::printf("vq742-plot %s\n", BuildInfo::version);
        return 0;
    }
    const std::optional<PlotRequest> request = PlotRequest::fromArguments(words);
    if (!request) {
        std::fprintf(stderr, "vq742-plot: usage: vq742-plot LOG.csv OUTPUT.png|OUTPUT.svg "
                             "[STATION [WIDTH HEIGHT]] (station 0 to 999, 0 the first in the "
                             "log; 300x200 to 8000x8000 pixels)\n");
        return 1;
    }
    QString error;
    if (!writePlotFile(*request, &error)) {
        std::fprintf(stderr, "vq742-plot: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
