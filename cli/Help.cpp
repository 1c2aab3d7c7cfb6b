/*
 * Builds the help texts from the command table and the common options, so that an option added to
 * a table shows up without a change here. Both pages lay out their options through one helper and
 * end with the same line of exit statuses.
 */
#include "cli/Help.h"

#include "cli/CommandTable.h"

namespace {
// Lines up the options in two columns. An option o, output with the value FILE gives "-o, --output
// FILE", 17 characters, padded to 24; a longer form is not cut and pushes its help text to the
// right.
QString optionLines(std::span<const CliOption> options)
{
    QString text;
    for (const CliOption &option : options) {
        QString form = option.shortName ? QStringLiteral("-%1, ").arg(QLatin1Char(option.shortName))
                                        : QStringLiteral("    ");
        form += QStringLiteral("--") + QLatin1String(option.name);
        if (option.valueName)
            form += QLatin1Char(' ') + QLatin1String(option.valueName);
        text +=
            QStringLiteral("  %1  %2\n").arg(form.leftJustified(24), QLatin1String(option.help));
    }
    return text;
}

// Written out by hand: a change to the values in ExitCode needs the same change here.
const char ExitStatuses[] = "Exit status: 0 done; 1 bad command line or file; 2 no reply or line "
                            "fault; 3 registers differ.\n";
} // namespace

QString overviewHelp()
{
    QString text = QStringLiteral(
        "Usage: vq742-cli COMMAND [ARGUMENTS] [OPTIONS]\n"
        "Reads, writes, backs up and restores VQ742 controllers over a serial line.\n"
        "Options may stand before or after the command.\n\nCommands:\n");
    for (const CliCommand &command : cliCommands())
        text += QStringLiteral("  %1  %2\n")
                    .arg(QLatin1String(command.name).toString().leftJustified(9),
                         QLatin1String(command.summary));
    text += QStringLiteral("\nOptions:\n") + optionLines(commonOptions());
    text += QStringLiteral("\n\"vq742-cli COMMAND --help\" describes a command.\n");
    return text + QLatin1String(ExitStatuses);
}

QString commandHelp(const CliCommand &command)
{
    QString text = QStringLiteral("Usage: vq742-cli %1\n%2\n")
                       .arg(QLatin1String(command.usage), QLatin1String(command.details));
    if (!command.options.empty())
        text += QStringLiteral("\nOptions:\n") + optionLines(command.options);
    text += QStringLiteral("\nCommon options:\n") + optionLines(commonOptions());
    return text + QLatin1String(ExitStatuses);
}
