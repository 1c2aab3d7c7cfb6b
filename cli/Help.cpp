#include "cli/Help.h"

#include "cli/CommandLine.h"
#include "cli/CommandTable.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"

#include <QStringList>

namespace {
constexpr qsizetype Columns = 80;
// Where an option's help begins: after "  -o, --name VALUE" and two spaces.
constexpr qsizetype HelpColumn = 28;

// `text` broken at spaces into lines of at most Columns, the first after `first`, the others
// after `indent` spaces.
QString wrapped(const QString &first, const QString &text, qsizetype indent)
{
    QString out;
    QString line = first;
    bool empty = true;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!empty && line.size() + 1 + word.size() > Columns) {
            out += line + QLatin1Char('\n');
            line = QString(indent, QLatin1Char(' '));
            empty = true;
        }
        if (!empty)
            line += QLatin1Char(' ');
        line += word;
        empty = false;
    }
    return out + line + QLatin1Char('\n');
}

// A command's text: its lines of running text joined and wrapped as paragraphs; an indented
// line (a table row) stays as it is.
QString reflowed(const QString &text)
{
    QString out;
    QString paragraph;
    auto flush = [&] {
        if (!paragraph.isEmpty())
            out += wrapped({}, paragraph, 0);
        paragraph.clear();
    };
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char(' ')) || line.isEmpty()) {
            flush();
            out += line + QLatin1Char('\n');
        } else {
            paragraph += (paragraph.isEmpty() ? QString() : QStringLiteral(" ")) + line;
        }
    }
    flush();
    return out;
}

QString optionLines(std::span<const CliOption> options)
{
    QString text;
    for (const CliOption &option : options) {
        QString form = option.shortName ? QStringLiteral("-%1, ").arg(QLatin1Char(option.shortName))
                                        : QStringLiteral("    ");
        form += QStringLiteral("--") + QLatin1String(option.name);
        if (option.valueName)
            form += QLatin1Char(' ') + QLatin1String(option.valueName);
        form = QStringLiteral("  ") + form;
        // A long form has its help on the next line.
        if (form.size() + 2 > HelpColumn) {
            text += form + QLatin1Char('\n');
            form.clear();
        }
        text += wrapped(form.leftJustified(HelpColumn), QLatin1String(option.help), HelpColumn);
    }
    return text;
}

const char ExitStatuses[] = "Exit status: 0 done; 1 bad command line or file; 2 no reply or line "
                            "fault;\n3 registers differ.\n";
} // namespace

QString shortUsage()
{
    QStringList names;
    for (const CliCommand &command : cliCommands()) {
        if (!command.hidden)
            names << QLatin1String(command.name);
    }
    return QStringLiteral("Usage: vq742-cli COMMAND [ARGUMENTS] [OPTIONS]\n") +
           wrapped(QStringLiteral("Commands: "), names.join(QStringLiteral(", ")), 2) +
           QStringLiteral("\"vq742-cli --help\" says more.\n");
}

QString overviewHelp()
{
    QString text = QStringLiteral(
        "Usage: vq742-cli COMMAND [ARGUMENTS] [OPTIONS]\n"
        "Reads, writes, backs up and restores VQ742 controllers over a serial line.\n"
        "Options may stand before or after the command.\n\nCommands:\n");
    for (const CliCommand &command : cliCommands()) {
        if (!command.hidden)
            text += QStringLiteral("  %1  %2\n")
                        .arg(QLatin1String(command.name).toString().leftJustified(9),
                             QLatin1String(command.summary));
    }
    text += QStringLiteral("\nOptions of every command:\n") + optionLines(everyCommandOptions());
    text += QStringLiteral("\n\"vq742-cli help COMMAND\" describes a command and its options.\n");
    return text + QLatin1String(ExitStatuses);
}

QString commandHelp(const CliCommand &command)
{
    QString text = wrapped(QStringLiteral("Usage: vq742-cli "), QLatin1String(command.usage), 2);
    if (*command.details)
        text += reflowed(QLatin1String(command.details));
    text += QStringLiteral("\nOptions:\n") + optionLines(command.options) +
            optionLines(everyCommandOptions());
    return text + QLatin1String(ExitStatuses);
}

int runHelp(const CommandLine &line)
{
    if (line.arguments().isEmpty()) {
        Console::out(overviewHelp());
        return ExitCode::Done;
    }
    const CliCommand *command =
        line.arguments().size() == 1 ? findCliCommand(line.arguments().first()) : nullptr;
    if (!command)
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("help takes one command's name: %1 is none (see "
                                            "vq742-cli --help)")
                                 .arg(line.arguments().join(QLatin1Char(' '))));
    Console::out(commandHelp(*command));
    return ExitCode::Done;
}
