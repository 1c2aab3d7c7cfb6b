#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/Help.h"
#include "cli/Interrupt.h"
#include "link/BuildInfo.h"

#include <QCoreApplication>

#include <memory>

namespace {
int runCommandLine()
{
    QString error;
    const std::optional<CommandLine> line =
        CommandLine::parse(QCoreApplication::arguments().mid(1), &error);
    if (!line)
        return Console::fail(ExitCode::BadInput, error);
    if (line->wantsVersion()) {
        Console::out(QStringLiteral("vq742-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return ExitCode::Done;
    }
    if (!line->command()) {
        if (line->wantsHelp()) {
            Console::out(overviewHelp());
            return ExitCode::Done;
        }
        Console::err(shortUsage());
        return ExitCode::BadInput;
    }
    if (line->wantsHelp()) {
        Console::out(commandHelp(*line->command()));
        return ExitCode::Done;
    }
    Interrupt::install();
    return line->command()->run(*line);
}

// Qt's own event loop rather than GLib's: this program waits on a port, a pipe and a timer,
// and GLib's loop costs each wake-up some microseconds more, before every reply is read. What
// the program starts is not told so.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    const bool chosen = qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (!chosen)
        qputenv("QT_NO_GLIB", "1");
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    if (!chosen)
        qunsetenv("QT_NO_GLIB");
    return app;
}
} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vq742-cli"));
    QCoreApplication::setApplicationVersion(QLatin1String(BuildInfo::version));
    return Console::finish(runCommandLine());
}
