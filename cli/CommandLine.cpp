/*
 * Turns the program's words into a command, its arguments and a table of option values, then
 * merges in a settings file. parse first reads each word by its form, looking options up across
 * all commands, and then checks the options found against the command, which may have come after
 * them. readSettings runs last because it needs the command and must see which values are already
 * set. Values are kept under the option's long name, whether it was given by letter, by name or as
 * a key.
 */
#include "cli/CommandLine.h"

#include "cli/CommandTable.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
// A settings file is a few lines; anything much larger is not one.
constexpr qint64 MaxSettingsBytes = 64 * 1024;

// The option `word` names among `options` (a long name or a one-letter one).
const CliOption *findOption(std::span<const CliOption> options, QStringView word, bool longName)
{
    for (const CliOption &option : options) {
        // Long names are compared whole, so --stat does not stand for --station. A shortName of 0
        // means there is no letter and must not match.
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
    // The first row of that name stands for all: plot's --station finds scan's row. Only its name
    // and whether it takes a value can be relied on until the command's own row is looked up.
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
        // A lone - is neither long nor short, so it is an argument, as in diff - B. After -- every
        // word comes here, even --trace.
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
        // By its form -- counts as a short option, so it is caught here before a name is cut from
        // it.
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QStringView name = QStringView(word).sliced(isLong ? 2 : 1);
        std::optional<QString> inlineValue;
        if (isLong) {
            // Only the first = splits, so the value may hold others.
            if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
                inlineValue = name.sliced(equals + 1).toString();
                name = name.first(equals);
            }
        } else if (name.size() > 1) {
            // The rest of the word is the letter's value: -oa.csv gives a.csv. Letters therefore
            // cannot be joined: -qh is refused because quiet takes no value.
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
                // The next word is taken whatever it starts with, which lets "-o -" work; moving i
                // on keeps it from being read again.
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
        // Common options come first and need no command, so --help passes alone while --port alone
        // is refused.
        const CliOption *own =
            findOption(everyCommandOptions(), QString::fromLatin1(option->name), true);
        if (!own && line.m_command)
            own = findOption(line.m_command->options, QString::fromLatin1(option->name), true);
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
    // readSettings looks keys up in the command's options, so without a command the file is not
    // read.
    if (line.m_command && line.isSet("config") && !line.readSettings(line.value("config"), error))
        return std::nullopt;
    return line;
}

bool CommandLine::readSettings(const QString &path, QString *error)
{
    const QFileInfo info(path);
    QFile file(path);
    // The tests stop at the first that fails, so a folder or a pipe is refused without being
    // opened.
    if (!info.isFile() || info.size() > MaxSettingsBytes || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(
            path, !info.exists()   ? QStringLiteral("no such file")
                  : !info.isFile() ? QStringLiteral("not a regular file")
                  : info.size() > MaxSettingsBytes
                      ? QStringLiteral("larger than %1 bytes").arg(MaxSettingsBytes)
                      : file.errorString());
        return false;
    }
    // Read with the limit: the file may have grown since it was looked at.
    const QByteArray bytes = file.read(MaxSettingsBytes + 1);
    // One byte more than the limit was asked for: 65536 bytes pass, 65537 show that the file is
    // too large.
    if (bytes.size() > MaxSettingsBytes) {
        *error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(MaxSettingsBytes);
        return false;
    }
    // Stateless makes a character cut off at the end an error instead of keeping it for more
    // input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding is done when the result becomes a QString, so hasError can only be asked after
    // this line.
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        *error = QStringLiteral("%1: not UTF-8 text").arg(path);
        return false;
    }
    QHash<QString, int> seen;
    // Empty lines are kept, so n + 1 is the line number in the messages.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString where = QStringLiteral("%1:%2").arg(path).arg(n + 1);
        auto refuse = [&](const QString &why) {
            *error = where + QStringLiteral(": ") + why;
            return false;
        };
        const QString entry = lines[n].trimmed();
        // A # or ; starts a comment only at the head of a line: "port = COM2 # x" gives the value
        // "COM2 # x".
        if (entry.isEmpty() || entry.startsWith(QLatin1Char('#')) ||
            entry.startsWith(QLatin1Char(';')) || entry == QLatin1String("[vq742-cli]"))
            continue;
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (entry.startsWith(QLatin1Char('[')))
            return refuse(QStringLiteral("section %1: the only section is [vq742-cli]").arg(entry));
        if (equals < 0)
            return refuse(QStringLiteral("\"%1\" is not key = value").arg(entry));
        const QString key = entry.first(equals).trimmed();
        const QString value = entry.sliced(equals + 1).trimmed();
        const CliOption *option = findAnyOption(key, true);
        if (!option)
            return refuse(QStringLiteral("unknown key \"%1\"").arg(key));
        // This refuses config too, so a settings file cannot name another one.
        if (findOption(everyCommandOptions(), key, true))
            return refuse(QStringLiteral("%1 is not a setting").arg(key));
        // The file has to fit the command it is used with: quiet = true is accepted for read but
        // refused for write, which has no quiet.
        const CliOption *own = findOption(m_command->options, key, true);
        if (!own)
            return refuse(QStringLiteral("command %1 takes no option %2")
                              .arg(QLatin1String(m_command->name), key));
        // Lines count from 1, so the 0 returned for an absent key means it was not seen.
        if (const int first = seen.value(key)) {
            return refuse(QStringLiteral("%1 given twice (line %2)").arg(key).arg(first));
        }
        // Noted before the entry can be skipped below, so a second quiet is refused even when the
        // first was false or the command line gave it.
        seen.insert(key, int(n + 1));
        QString setting = value;
        if (!own->valueName) {
            if (value != QLatin1String("true") && value != QLatin1String("false"))
                return refuse(QStringLiteral("%1 = %2: a flag is true or false").arg(key, value));
            // Nothing is stored for false, since isSet asks only whether the name is there.
            if (value == QLatin1String("false"))
                continue;
            setting.clear();
        } else if (value.isEmpty()) {
            return refuse(QStringLiteral("%1 has no value").arg(key));
        } else if (own->value == CliValue::File && value == QLatin1String("-")) {
            return refuse(QStringLiteral("%1 takes a file, not -").arg(key));
        }
        // The command line's own wins.
        if (m_values.contains(key))
            continue;
        m_values.insert(key, setting);
        // Only settings that took effect get an origin; optionText shows the others as --name.
        m_origins.insert(key, where);
    }
    return true;
}

QString CommandLine::optionText(const char *name) const
{
    const QString origin = m_origins.value(QLatin1String(name));
    return origin.isEmpty() ? QStringLiteral("--") + QLatin1String(name)
                            : origin + QStringLiteral(": ") + QLatin1String(name);
}

QString CommandLine::value(const char *name, const QString &fallback) const
{
    // The fallback is for an option not given at all: --port= returns an empty text.
    return m_values.value(QLatin1String(name), fallback);
}
