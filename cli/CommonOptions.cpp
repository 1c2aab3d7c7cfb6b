#include "cli/CommonOptions.h"

#include "cli/Console.h"
#include "station/NumberList.h"

#include <algorithm>

namespace {
// Read by hand rather than by regular expression: compiling one costs a tenth of a read's run.
bool isAsciiSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

QStringView asciiTrimmed(QStringView text)
{
    while (!text.isEmpty() && isAsciiSpace(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isAsciiSpace(text.back()))
        text.chop(1);
    return text;
}

// A number of `minDigits` to `maxDigits` ASCII digits without a leading zero.
bool isPlainNumber(QStringView text, qsizetype minDigits, qsizetype maxDigits)
{
    if (text.size() < minDigits || text.size() > maxDigits || text.front() == u'0')
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
} // namespace

std::optional<int> comPortNumber(const QString &port)
{
    QStringView number(port);
    if (number.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        number = number.mid(3);
    if (!isPlainNumber(number, 1, 3))
        return std::nullopt;
    return number.toInt();
}

bool validCommSettings(const QString &settings)
{
    const QList<QStringView> parts = QStringView(settings).split(u',');
    if (parts.size() != 4)
        return false;
    const QStringView parity = asciiTrimmed(parts[1]);
    const QStringView dataBits = asciiTrimmed(parts[2]);
    const QStringView stopBits = asciiTrimmed(parts[3]);
    return isPlainNumber(asciiTrimmed(parts[0]), 3, 7) && parity.size() == 1 &&
           QStringView(u"NEOMSneoms").contains(parity.front()) && dataBits.size() == 1 &&
           dataBits.front() >= u'5' && dataBits.front() <= u'8' &&
           (stopBits == u"1" || stopBits == u"1.5" || stopBits == u"2");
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
        options.trace = [](const QString &text) {
            Console::err(text + QLatin1Char('\n'));
        };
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
