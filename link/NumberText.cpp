/*
 * Turns entry text into numbers and numbers into text. readNumber copies the acceptable leading
 * characters into a plain string, then lets std::from_chars convert it without regard to the
 * locale. Its result may be infinite, which roundToInt32 turns into a 32-bit limit. formatFixed
 * builds on formatFixedPoint and changes only the decimal mark.
 */
#include "link/NumberText.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

double readNumber(QStringView text)
{
    std::string number;
    bool signSeen = false;
    bool pointSeen = false;
    bool digitSeen = false;
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        if ((c == u'-' || c == u'+') && !signSeen && !digitSeen && !pointSeen) {
            // A plus is consumed but not copied, because std::from_chars does not accept one.
            signSeen = true;
            if (c == u'-')
                number += '-';
        } else if (c >= u'0' && c <= u'9') {
            digitSeen = true;
            number += static_cast<char>(c.unicode());
        } else if (c == u'.' && !pointSeen) {
            pointSeen = true;
            number += '.';
        } else {
            // A second point or a late sign also ends the number: "1.6.2" reads as 1.6 and "5-3"
            // as 5.
            break;
        }
    }
    if (!digitSeen)
        return 0.0;
    double value = 0.0;
    const char *begin = number.data();
    const char *end = begin + number.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc::result_out_of_range) {
        // Too many digits for a double: a whole part beyond its range reads as infinite,
        // a fraction below it as 0.
        const std::string whole = number.substr(0, number.find('.'));
        // No nonzero digit before the point means the value was too small, not too large.
        if (whole.find_first_of("123456789") == std::string::npos)
            return 0.0;
        return number.front() == '-' ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    }
    return ptr == begin ? 0.0 : value;
}

double roundHalfEven(double value)
{
    // Halves to even is the default rounding mode, and the program never changes it.
    return std::nearbyint(value);
}

std::int32_t roundToInt32(double value)
{
    // NaN fails both limit comparisons below and would reach the cast, where the result is
    // undefined.
    if (std::isnan(value))
        return 0;
    const double rounded = roundHalfEven(value);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

QString formatFixedPoint(double value, int decimals)
{
    // With two decimals -0.004 gives "-0.00": three zeros and one point make four of five
    // characters, so the sign goes. "-0.04" keeps its sign.
    QString text = QString::number(value, 'f', decimals);
    // A value that rounds to zero is shown without a sign.
    if (text.startsWith(u'-') && text.count(u'0') + text.count(u'.') == text.size() - 1)
        text.remove(0, 1);
    return text;
}

QString formatFixed(double value, int decimals)
{
    QString text = formatFixedPoint(value, decimals);
    const QString mark = QLocale::system().decimalPoint();
    if (mark != QLatin1String("."))
        text.replace(u'.', mark);
    return text;
}
