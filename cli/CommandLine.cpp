#include "cli/CommandLine.h"

#include "cli/CommandTable.h"

namespace {
// The option `word` names among `options` (a long name or a one-letter one).
const CliOption *findOption(std::span<const CliOption> options, QStringView word, bool longName)
{
    for (const CliOption &option : options) {
        if (longName ? word == QLatin1String(option.name)
                     : option.shortName != 0 && word.size() == 1 &&
                           word.front() == QLatin1Char(option.shortName))
            return &option;
    }
    return nullptr;
}

// Every option any command knows: the command need not come first, so an option before it is
// read by its form alone (the same name has the same form in every command) and checked
// against the command once that is known.
const CliOption *findAnyOption(QStringView word, bool longName)
{
    if (const CliOption *option = findOption(everyCommandOptions(), word, longName))
        return option;
    for (const CliCommand &command : cliCommands()) {
        if (const CliOption *option = findOption(command.options, word, longName))
            return option;
    }
    return nullptr;
}
} // namespace

std::optional<CommandLine> CommandLine::parse(const QStringList &words, QString *error)
{
    CommandLine line;
    QList<const CliOption *> given;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        const bool isLong = word.startsWith(QLatin1String("--")) && word.size() > 2;
        // A negative number ("-40.5", "-.5") is a value, not an option.
        const bool isShort = !isLong && word.size() > 1 && word.front() == QLatin1Char('-') &&
                             !word[1].isDigit() && word[1] != QLatin1Char('.');
        if (optionsEnded || (!isLong && !isShort)) {
            if (word == QLatin1String("--") && !optionsEnded) {
                optionsEnded = true;
                continue;
            }
            if (!line.m_command) {
                line.m_command = findCliCommand(word);
                if (!line.m_command) {
                    *error = QStringLiteral("unknown command \"%1\" (see --help)").arg(word);
                    return std::nullopt;
                }
            } else {
                line.m_arguments << word;
            }
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QStringView name = QStringView(word).sliced(isLong ? 2 : 1);
        std::optional<QString> inlineValue;
        if (isLong) {
            if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
                inlineValue = name.sliced(equals + 1).toString();
                name = name.first(equals);
            }
        } else if (name.size() > 1) {
            inlineValue = name.sliced(1).toString();
            name = name.first(1);
        }
        const CliOption *option = findAnyOption(name, isLong);
        if (!option) {
            *error = QStringLiteral("unknown option \"%1\" (see --help)").arg(word);
            return std::nullopt;
        }
        QString value;
        if (option->valueName) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < words.size()) {
                value = words[++i];
            } else {
                *error = QStringLiteral("option --%1 needs a value (%2)")
                             .arg(QLatin1String(option->name), QLatin1String(option->valueName));
                return std::nullopt;
            }
        } else if (inlineValue) {
            *error = QStringLiteral("option --%1 takes no value").arg(QLatin1String(option->name));
            return std::nullopt;
        }
        // Given twice, one of them would be dropped without a word.
        if (line.m_values.contains(QLatin1String(option->name))) {
            *error = QStringLiteral("option --%1 given twice").arg(QLatin1String(option->name));
            return std::nullopt;
        }
        given.append(option);
        line.m_values.insert(QLatin1String(option->name), value);
    }
    // Refused before anything is opened: an option a command does not take would be ignored.
    for (const CliOption *option : std::as_const(given)) {
        if (findOption(everyCommandOptions(), QString::fromLatin1(option->name), true))
            continue;
        const CliOption *own = line.m_command ? findOption(line.m_command->options,
                                                           QString::fromLatin1(option->name), true)
                                              : nullptr;
        if (!own) {
            *error = line.m_command ? QStringLiteral("command %1 takes no option --%2 (see "
                                                     "vq742-cli help %1)")
                                          .arg(QLatin1String(line.m_command->name),
                                               QLatin1String(option->name))
                                    : QStringLiteral("option --%1 needs a command")
                                          .arg(QLatin1String(option->name));
            return std::nullopt;
        }
        if (own->value == CliValue::File &&
            line.m_values.value(QLatin1String(own->name)) == QLatin1String("-")) {
            *error = QStringLiteral("option --%1 takes a file, not - (standard input or output)")
                         .arg(QLatin1String(own->name));
            return std::nullopt;
        }
    }
    return line;
}

QString CommandLine::value(const char *name, const QString &fallback) const
{
    return m_values.value(QLatin1String(name), fallback);
}
