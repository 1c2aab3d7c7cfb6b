/*
 * Builds a bash completion script as one text from the command table and prints it for the
 * completion command. bashCompletion walks the table once for the command names, option rows and
 * argument rows, and has valuedWords walk it again for the options that take a value. The pieces
 * then fill the numbered places of a fixed script. An installed script knows the table as it was
 * when written, so it has to be written again after a change there.
 */
#include "cli/BashCompletion.h"

#include "cli/CommandLine.h"
#include "cli/CommandTable.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"

#include <QStringList>

namespace {
// "--name" and "-x" of each option, as the shell sees them.
QStringList optionWords(std::span<const CliOption> options)
{
    QStringList words;
    for (const CliOption &option : options) {
        words << QStringLiteral("--") + QLatin1String(option.name);
        if (option.shortName)
            words << QStringLiteral("-") + QLatin1Char(option.shortName);
    }
    return words;
}

// The forms of the options of every command that take a value, and of those whose value is a
// file: an option's form is the same in every command.
void valuedWords(QStringList *valued, QStringList *files)
{
    auto add = [&](std::span<const CliOption> options) {
        for (const CliOption &option : options) {
            // Flags stay out of both lists: the script skips the word after a listed option, and
            // after a flag that word may be the command.
            if (!option.valueName)
                continue;
            for (const QString &word : optionWords({&option, 1})) {
                // FileOrStream counts as a file just as File does. Several commands share --port,
                // and the check below keeps it from being repeated.
                QStringList *into = option.value == CliValue::Word ? valued : files;
                if (!into->contains(word))
                    *into << word;
            }
        }
    };
    add(everyCommandOptions());
    for (const CliCommand &command : cliCommands())
        add(command.options);
}

// A bash "case" pattern of the words: a|b|c.
QString pattern(const QStringList &words)
{
    // Both lists need at least one word, since bash cannot parse the script's %2|%3) with a side
    // empty; --port and --config see to that.
    return words.join(QLatin1Char('|'));
}
} // namespace

QString bashCompletion()
{
    QStringList commands;
    QString optionCases;
    QString argumentCases;
    for (const CliCommand &command : cliCommands()) {
        const QString name = QLatin1String(command.name);
        // A hidden command is not offered by name but still gets its rows below, so after a typed
        // "completion" the word bash is completed.
        if (!command.hidden)
            commands << name;
        optionCases +=
            QStringLiteral("        %1) words=\"%2\" ;;\n")
                .arg(name, (optionWords(command.options) + optionWords(everyCommandOptions()))
                               .join(QLatin1Char(' ')));
        QString first = command.firstWords ? QLatin1String(command.firstWords) : QString();
        // help's argument is a command.
        if (command.run == runHelp)
            first = QStringLiteral("$commands");
        // A command with neither gets no row and keeps the script's first="" files=0, so nothing
        // is offered for its arguments. read has both: its kinds for the first argument, file
        // names after it.
        if (!first.isEmpty() || command.fileArguments)
            argumentCases +=
                QStringLiteral("        %1) first=\"%2\" files=%3 ;;\n")
                    .arg(name, first,
                         command.fileArguments ? QStringLiteral("1") : QStringLiteral("0"));
    }
    QStringList valued;
    QStringList files;
    valuedWords(&valued, &files);
    // One arg call fills all six places, so a % in an inserted text is not taken for a place. For
    // "read --station 3 r" the script's loop takes read as the command, skips 3 as an option's
    // value and leaves arguments at 0, so r is completed from read's first words. prev is tested
    // before cur, so a value that starts with - is not completed as an option.
    return QStringLiteral(
               "# bash completion for vq742-cli; written by \"vq742-cli completion bash\" from "
               "its command table.\n"
               "_vq742_cli()\n"
               "{\n"
               "    local commands=\"%1\"\n"
               "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"\"\n"
               "    ((COMP_CWORD > 0)) && prev=\"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
               "    COMPREPLY=()\n"
               "    # The command and how many arguments stand before the word, option values "
               "left out.\n"
               "    local command=\"\" arguments=0 i word skip=0\n"
               "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
               "        word=\"${COMP_WORDS[i]}\"\n"
               "        if ((skip)); then skip=0; continue; fi\n"
               "        case \"$word\" in\n"
               "        %2|%3) skip=1 ;;\n"
               "        -*) ;;\n"
               "        *) if [[ -z $command ]]; then command=\"$word\"; else "
               "((arguments++)); fi ;;\n"
               "        esac\n"
               "    done\n"
               "    case \"$prev\" in\n"
               "    %3)\n"
               "        compopt -o filenames 2>/dev/null\n"
               "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
               "        return ;;\n"
               "    %2) return ;;\n"
               "    esac\n"
               "    local words=\"%4\"\n"
               "    if [[ $cur == -* ]]; then\n"
               "        case \"$command\" in\n"
               "%5"
               "        esac\n"
               "        mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
               "        return\n"
               "    fi\n"
               "    if [[ -z $command ]]; then\n"
               "        mapfile -t COMPREPLY < <(compgen -W \"$commands\" -- \"$cur\")\n"
               "        return\n"
               "    fi\n"
               "    local first=\"\" files=0\n"
               "    case \"$command\" in\n"
               "%6"
               "    esac\n"
               "    if [[ -n $first ]] && ((arguments == 0)); then\n"
               "        mapfile -t COMPREPLY < <(compgen -W \"$first\" -- \"$cur\")\n"
               "    elif ((files)); then\n"
               "        compopt -o filenames 2>/dev/null\n"
               "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
               "    fi\n"
               "}\n"
               "complete -F _vq742_cli vq742-cli\n")
        .arg(commands.join(QLatin1Char(' ')), pattern(valued), pattern(files),
             optionWords(everyCommandOptions()).join(QLatin1Char(' ')), optionCases, argumentCases);
}

int runCompletion(const CommandLine &line)
{
    // The whole list is compared, so no argument, another shell or a word after bash is refused
    // alike.
    if (line.arguments() != QStringList{QStringLiteral("bash")})
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("completion takes the shell's name: bash"));
    Console::out(bashCompletion());
    return ExitCode::Done;
}
