#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// The number a text box yields: the decimal number its text begins with. Blanks (space, tab,
// line feed) before and within the number are skipped; then an optional sign, then digits with
// at most one "." as decimal point. Reading stops at the first other character; a text that
// does not begin with a number reads as 0 ("12abc" is 12, "abc" is 0, " 1 2" is 12).
double readNumber(QStringView text);

// Nearest whole number, a value exactly halfway going to the even neighbour (2.5 gives 2).
double roundHalfEven(double value);

// roundHalfEven, then held within the 32-bit range so that huge entries stay out of range
// instead of wrapping into it.
std::int32_t roundToInt32(double value);

// Fixed-point text with exactly `decimals` decimals ("0.00", "0.0", "0"): at least one digit
// before the decimal mark, a leading minus for negative values, no grouping, and the decimal
// mark of the system's regional settings.
QString formatFixed(double value, int decimals);
// The same text with "." as decimal mark whatever the regional settings, for files and scripts.
QString formatFixedPoint(double value, int decimals);
