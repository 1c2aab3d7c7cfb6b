#pragma once

#include "cli/CliCommand.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The words after the program's name: the command, its arguments and options. Options may
// stand before or after the command, as "--name value", "--name=value" or "-x value"; "--"
// ends the options. An option is accepted when the command takes it. --config FILE adds the
// settings of FILE, "key = value" lines, for those the command line does not give.
class CommandLine
{
public:
    // Nothing with the reason in `error` when the words cannot be read.
    static std::optional<CommandLine> parse(const QStringList &words, QString *error);

    // nullptr when no command was named (--help or --version alone).
    const CliCommand *command() const { return m_command; }
    const QStringList &arguments() const { return m_arguments; }
    bool isSet(const char *name) const { return m_values.contains(QLatin1String(name)); }
    // The option's value; `fallback` when it was not given.
    QString value(const char *name, const QString &fallback = {}) const;
    // The option as a message names it: "--timeout", or "FILE:LINE: timeout" when it came from
    // the --config file.
    QString optionText(const char *name) const;

    // The common options that shape output.
    bool wantsHelp() const { return isSet("help"); }
    bool wantsVersion() const { return isSet("version"); }
    bool quiet() const { return isSet("quiet"); }

private:
    // The --config file's settings, under those of the command line; false with
    // "FILE:LINE: why" in `error`.
    bool readSettings(const QString &path, QString *error);

    const CliCommand *m_command = nullptr;
    QStringList m_arguments;
    QHash<QString, QString> m_values;
    // "FILE:LINE" of the options the --config file gave.
    QHash<QString, QString> m_origins;
};
