// The number-entry rule and the rounding and formatting helpers: readNumber against a model
// that collects the number the rule describes and converts it with strtod, the rounding
// against the processor's round-half-to-even, and formatFixed read back by readNumber.
//
// Control (12 bytes): text encoding, decimals, a double (8), spare (2).
#include "FuzzInput.h"

#include "link/NumberText.h"

#include <QString>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {
double modelRead(QStringView text)
{
    std::string number;
    bool sign = false, point = false, digit = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\t' || u == '\n')
            continue;
        if ((u == '-' || u == '+') && !sign && !digit && !point) {
            sign = true;
            number += char(u);
        } else if (u >= '0' && u <= '9') {
            digit = true;
            number += char(u);
        } else if (u == '.' && !point) {
            point = true;
            number += '.';
        } else {
            break;
        }
    }
    return digit ? std::strtod(number.c_str(), nullptr) : 0.0;
}

void checkRounding(double value)
{
    const double rounded = roundHalfEven(value);
    if (std::isnan(value))
        FUZZ_CHECK(std::isnan(rounded));
    else
        FUZZ_CHECK(rounded == std::nearbyint(value));
    const std::int32_t whole = roundToInt32(value);
    if (std::isnan(value))
        FUZZ_CHECK(whole == 0);
    else
        FUZZ_CHECK(whole ==
                   std::clamp(std::nearbyint(value), double(INT32_MIN), double(INT32_MAX)));
}

void checkFormat(double value, int decimals)
{
    const QString text = formatFixed(value, decimals);
    if (!std::isfinite(value))
        return;
    // Digits, then the mark and exactly `decimals` digits; a minus only for values below 0.
    const qsizetype point = text.indexOf(u'.');
    FUZZ_CHECK(decimals == 0 ? point < 0 : point == text.size() - 1 - decimals);
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    FUZZ_CHECK(text.size() > digitsFrom && text[digitsFrom].isDigit());
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        FUZZ_CHECK(text[i].isDigit() || i == point);
    const double back = readNumber(text);
    if (digitsFrom == 1)
        FUZZ_CHECK(back < 0);
    FUZZ_CHECK(std::abs(back - value) <=
               0.5 * std::pow(10.0, -decimals) +
                   std::abs(value) * 4 * std::numeric_limits<double>::epsilon());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The checks read formatted text back with ".", so the system's mark must be ".".
    setenv("LC_ALL", "C", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 12);
    const std::uint8_t encoding = in.byte();
    const int decimals = in.byte() % 7;
    const double anyValue = in.realNumber();
    const QByteArrayView bytes = in.rest();
    QString text;
    switch (encoding % 3) {
    case 0:
        text = QString::fromLatin1(bytes);
        break;
    case 1:
        text = QString::fromUtf8(bytes);
        break;
    default:
        text = QString(reinterpret_cast<const QChar *>(bytes.data()), bytes.size() / 2);
        break;
    }

    const double read = readNumber(text);
    FUZZ_CHECK(!std::isnan(read));
    const double expected = modelRead(text);
    // strtod keeps values below the smallest normal double that the reader rounds to 0.
    FUZZ_CHECK(read == expected || std::abs(read - expected) < 1e-300);

    for (double value : {read, anyValue, read + 0.5, read - 0.5}) {
        checkRounding(value);
        checkFormat(value, decimals);
    }
    return 0;
}
