/*
 * Reads a typed duration into milliseconds and writes seconds as clock text; the two functions are
 * independent and keep no state.
 */
#include "logging/DurationText.h"

#include <QString>

#include <array>
#include <utility>

std::optional<std::chrono::milliseconds> parseDuration(QStringView text)
{
    using namespace std::chrono_literals;
    // Longest units first, so that "ms" is not read as minutes.
    constexpr std::array<std::pair<const char *, std::chrono::milliseconds>, 6> units{{
        {"ms", 1ms},
        {"s", 1s},
        {"m", 1min},
        {"h", 1h},
        {"d", 24h},
        {"w", 168h},
    }};
    const QStringView trimmed = text.trimmed();
    // A bare number has no unit: "500" might mean milliseconds as well as seconds.
    std::optional<std::chrono::milliseconds> unit;
    QStringView number = trimmed;
    for (const auto &[suffix, length] : units) {
        if (trimmed.endsWith(QLatin1String(suffix))) {
            unit = length;
            number = trimmed.chopped(qsizetype(qstrlen(suffix)));
            break;
        }
    }
    // An empty number has to stop here, because front() below needs a character.
    if (!unit || number.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 count = number.toString().toLongLong(&ok);
    constexpr std::chrono::milliseconds Year = 366 * 24h;
    // toLongLong() accepts a leading plus, so it is refused separately. Dividing the year keeps
    // the product from overflowing: for "w" the limit is 8784h / 168h = 52, so "52w" passes and
    // "53w" does not.
    if (!ok || count <= 0 || number.front() == u'+' || count > Year / *unit)
        return std::nullopt;
    return count * *unit;
}

QString clockText(qint64 seconds)
{
    // The leading figure is not padded: 3930 gives "1:05:30".
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
