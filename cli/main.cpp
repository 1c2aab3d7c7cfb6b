#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/Help.h"
#include "cli/Interrupt.h"
#include "link/BuildInfo.h"

#include <QCoreApplication>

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
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vq742-cli"));
    QCoreApplication::setApplicationVersion(QLatin1String(BuildInfo::version));
    return Console::finish(runCommandLine());
}
