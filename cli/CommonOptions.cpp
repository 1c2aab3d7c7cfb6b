#include "cli/CommonOptions.h"

#include "cli/Console.h"
#include "station/NumberList.h"

#include <QRegularExpression>

std::optional<int> comPortNumber(const QString &port)
{
    static const QRegularExpression com(QStringLiteral("^(?:COM)?([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(port);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

bool validCommSettings(const QString &settings)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\s*[1-9][0-9]{2,6}\\s*,\\s*[NEOMSneoms]\\s*,\\s*[5-8]\\s*,\\s*(1|1\\.5|2)\\s*$"));
    return form.match(settings).hasMatch();
}

std::optional<LinkOptions> linkOptionsFrom(const CommandLine &line, QString *error)
{
    LinkOptions options;
    const QString port = line.value("port", QStringLiteral("COM1"));
    if (const std::optional<int> number = comPortNumber(port)) {
        options.portNumber = *number;
    } else if (port.contains(QLatin1Char('/'))) {
        options.deviceName = port;
    } else {
        // An empty $PORT must not mean COM1.
        *error = QStringLiteral("%1 \"%2\": neither COMn (1 to 999) nor a device path")
                     .arg(line.optionText("port"), port);
        return std::nullopt;
    }
    options.settings = line.value("settings", options.settings);
    if (!validCommSettings(options.settings)) {
        *error = QStringLiteral("%1 \"%2\": not baud,parity,data bits,stop bits such as "
                                "115200,N,8,1")
                     .arg(line.optionText("settings"), options.settings);
        return std::nullopt;
    }
    if (line.isSet("trace"))
        options.trace = [](const QString &text) { Console::err(text + QLatin1Char('\n')); };
    QString why;
    if (line.isSet("timeout")) {
        const std::optional<int> ms = parseWholeNumber(line.value("timeout"), 1, 600000, &why);
        if (!ms) {
            *error = line.optionText("timeout") + QStringLiteral(": ") + why;
            return std::nullopt;
        }
        options.timeoutMs = *ms;
    }
    if (line.isSet("retries")) {
        const std::optional<int> retries = parseWholeNumber(line.value("retries"), 0, 100, &why);
        if (!retries) {
            *error = line.optionText("retries") + QStringLiteral(": ") + why;
            return std::nullopt;
        }
        options.retries = *retries;
    }
    return options;
}

std::optional<QList<int>> stationsFrom(const CommandLine &line, const QString &fallback,
                                       QString *error)
{
    QString why;
    const std::optional<QList<int>> stations =
        parseNumberList(line.value("station", fallback), LowestStation, HighestStation, &why);
    if (!stations)
        *error = line.optionText("station") + QStringLiteral(": ") + why;
    return stations;
}

std::optional<OutputTable::Format> formatFrom(const CommandLine &line, QString *error)
{
    const QString name = line.value("format", QStringLiteral("text"));
    const std::optional<OutputTable::Format> format = OutputTable::formatFromName(name);
    if (!format)
        *error =
            QStringLiteral("%1 \"%2\": text, csv or json").arg(line.optionText("format"), name);
    return format;
}

bool progressShown(const CommandLine &line)
{
    return !line.quiet() && Console::errIsTerminal();
}
