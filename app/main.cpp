#include "app/FontConfigWarmup.h"
#include "app/Form1.h"
#include "link/BuildInfo.h"
#include "link/PortDevice.h"
#include "link/ProgramFolder.h"
#include "monitor/CaptureFile.h"
#include "windows/GroupFrameStyle.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <optional>
#include <string_view>

namespace {
// What --help adds after the options: where this user's program looks for what it reads and
// where it writes, as the paths stand for it now.
QString placesText()
{
    QString text;
#ifdef Q_OS_WIN
    text += QStringLiteral("\nPorts: COM1 to COM16 are the devices of those names.\n");
#else
    text += QStringLiteral("\nPorts: COMn (COM1 to COM16) is the first there is of\n");
    for (const QString &folder : portFolders())
        text += QStringLiteral("  %1/COMn\n").arg(folder);
    text += QStringLiteral("  /dev/ttyS{n-1} (COM1 is /dev/ttyS0)\n"
                           "so a USB adapter becomes COM3 for this user with\n"
                           "  mkdir -p %1 && ln -sf /dev/ttyUSB0 %1/COM3\n")
                .arg(ProgramFolder::userConfigFolder());
#endif
    text += QStringLiteral("\nName lists UP100.TXT, UP181.TXT, UP209.TXT, UP220.TXT: the first "
                           "found in\n");
    for (const QString &folder : ProgramFolder::dataFolders())
        text += QStringLiteral("  %1\n").arg(folder);
    text += QStringLiteral("\nDisplay capture: written to\n  %1\n").arg(captureFilePath());
    text += QStringLiteral("\nQt's own options, such as -platform offscreen or -style fusion, are "
                           "taken as well.\n");
    text += QStringLiteral("\nWithout a display, vq742-cli scans a bus, reads and writes "
                           "registers, backs up,\ncompares and restores a controller and logs "
                           "it (vq742-cli --help, man vq742-cli).\n");
    return text;
}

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
        std::fputs(qPrintable(parser.helpText() + placesText()), stdout);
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

    // While the application connects to the display and loads its platform, the font
    // configuration is read alongside.
    FontConfigWarmup fonts;
    QApplication app(argc, argv);
    fonts.wait();
    // Qt has taken its own options out: anything left is a mistake, not to be ignored.
    const QStringList unknown = QCoreApplication::arguments().mid(1);
    if (!unknown.isEmpty()) {
        std::fprintf(stderr, "vq742: unknown option or argument '%s'\nTry 'vq742 --help'.\n",
                     qPrintable(unknown.first()));
        return 2;
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("vq742"));
    GroupFrameStyle::installOverFusion();
    Form1 window;
    window.show();
    return QApplication::exec();
}
