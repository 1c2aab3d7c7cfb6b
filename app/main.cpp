#include "app/Form1.h"
#include "link/BuildInfo.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <optional>
#include <string_view>

namespace {
// Whether the command line asks for something the terminal answers; a plain start goes
// straight to the window, without a second application object to make and destroy.
bool asksTheTerminal(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "-help" || arg == "-v" || arg == "--version" ||
            arg == "-version")
            return true;
    }
    return false;
}

// --help and --version answer on the terminal before a window, or a display, is needed.
std::optional<int> answerTerminalOptions(int argc, char *argv[])
{
    QCoreApplication terminal(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Service program for the VQ742 temperature and humidity controller over a serial line."));
    // Qt's own options such as -platform or -reverse are left to QApplication.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): its --help-all would need QCommandLineParser::process, which
    // refuses the Qt options.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    return std::nullopt;
}
} // namespace

int main(int argc, char *argv[])
{
    // The name also names the user's data folder (~/.local/share/vq742) and the desktop entry.
    QCoreApplication::setApplicationName(QStringLiteral("vq742"));
    QCoreApplication::setApplicationVersion(QLatin1String(BuildInfo::version));
    if (asksTheTerminal(argc, argv)) {
        if (const std::optional<int> exitCode = answerTerminalOptions(argc, argv))
            return *exitCode;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("vq742"));
    Form1 window;
    window.show();
    return QApplication::exec();
}
