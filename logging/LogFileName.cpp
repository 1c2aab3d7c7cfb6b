#include "logging/LogFileName.h"

#include <QFile>

#include <ctime>

namespace {
// Year, month, day, hour, minute, second, day of the year, two-digit year, and %Y-%m-%d.
constexpr QLatin1String NameConversions("YmdHMSjyF%");
} // namespace

std::optional<LogFileName> LogFileName::parse(const QString &text, QString *error)
{
    LogFileName name;
    name.m_text = text;
    for (qsizetype i = text.indexOf(u'%'); i >= 0; i = text.indexOf(u'%', i + 2)) {
        name.m_pattern = true;
        if (i + 1 >= text.size() || !NameConversions.contains(text[i + 1])) {
            *error = QStringLiteral("-o %1: %2 is not one of the patterns %Y %m %d %H %M %S %j "
                                    "%y %F %%")
                         .arg(text, text.mid(i, 2));
            return std::nullopt;
        }
    }
    return name;
}

QString LogFileName::at(std::chrono::system_clock::time_point when) const
{
    if (!m_pattern)
        return m_text;
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    const std::tm *local = std::localtime(&time);
    const QByteArray pattern = QFile::encodeName(m_text);
    // Every conversion taken gives at most ten bytes for its two.
    QByteArray name(pattern.size() * 5 + 1, '\0');
    const std::size_t length =
        local ? std::strftime(name.data(), std::size_t(name.size()), pattern.constData(), local)
              : 0;
    name.truncate(qsizetype(length));
    return QFile::decodeName(name);
}
