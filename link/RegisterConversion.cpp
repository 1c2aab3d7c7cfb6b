/*
 * Turns raw register words into display text and typed entries back into raw numbers;
 * rawFromEntry() builds on rawFromValue(), and rangeText() on realText().
 */
#include "link/RegisterConversion.h"

#include "link/NumberText.h"

QString RegisterConversion::realText(quint16 raw) const
{
    if (*this == plain())
        return QString::number(raw);
    return formatFixed(raw / divisor + shift, decimals);
}

QString RegisterConversion::realPointText(quint16 raw) const
{
    if (*this == plain())
        return QString::number(raw);
    return formatFixedPoint(raw / divisor + shift, decimals);
}

double RegisterConversion::rawFromValue(double value) const
{
    // With divisor 100 and shift -100, 25.5 gives (25.5 + 100) * 100 = 12550.
    return (value - shift) * divisor;
}

std::int32_t RegisterConversion::rawFromEntry(QStringView entry) const
{
    return roundToInt32(rawFromValue(readNumber(entry)));
}

QString RegisterConversion::rangeText() const
{
    return QStringLiteral("%1 ~ %2").arg(realText(0), realText(65535));
}
