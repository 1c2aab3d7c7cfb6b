// The register conversion: the "Real Value" text reads back as raw / divisor + shift, an
// entry converts to the nearest raw value, and for the scales the register tables use the
// text of every raw value converts back to that raw value.
//
// Control (24 bytes): scale choice, divisor (8), shift (8), decimals, raw word (2), spare (4).
// Then the operator's entry, Latin-1.
#include "FuzzInput.h"

#include "link/NumberText.h"
#include "link/RegisterConversion.h"

#include <QString>

#include <cmath>
#include <cstdlib>

namespace {
// Scales as the register tables have them: divisor 10^decimals, a whole shift.
constexpr RegisterConversion TableScales[] = {
    RegisterConversion::plain(),
    RegisterConversion::scaled(100, -100, 2),
    RegisterConversion::scaled(100, 0, 2),
    RegisterConversion::scaled(10, 0, 1),
    RegisterConversion::scaled(10, -100, 1),
    RegisterConversion::scaled(1, -100, 0),
    RegisterConversion::scaled(1000, 0, 3),
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The checks read formatted text back with ".", so the system's mark must be ".".
    setenv("LC_ALL", "C", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 24);
    const std::uint8_t choice = in.byte();
    const double anyDivisor = in.realNumber();
    const double anyShift = in.realNumber();
    const int anyDecimals = in.byte() % 4;
    const auto raw = in.integral<quint16>();
    const QString entry = QString::fromLatin1(in.rest());

    const bool table = choice < 224;
    const RegisterConversion conversion =
        table ? TableScales[choice % std::size(TableScales)]
              : RegisterConversion::scaled(anyDivisor, anyShift, anyDecimals);

    const QString text = conversion.realText(raw);
    FUZZ_CHECK(conversion.rangeText() ==
               conversion.realText(0) + QLatin1String(" ~ ") + conversion.realText(65535));
    const std::int32_t fromEntry = conversion.rawFromEntry(entry);
    if (!table)
        return 0;

    if (conversion == RegisterConversion::plain())
        FUZZ_CHECK(text == QString::number(raw));
    const double real = raw / conversion.divisor + conversion.shift;
    const double step = 1 / conversion.divisor;
    FUZZ_CHECK(std::abs(readNumber(text) - real) <= 0.5 * step * 1.0001);
    // What the window shows, typed back in, is the same raw value.
    FUZZ_CHECK(conversion.rawFromEntry(text) == raw);
    // An entry that gives a word lies within half a step of that word's value.
    const double entered = readNumber(entry);
    if (isDataWord(fromEntry) && std::isfinite(entered))
        FUZZ_CHECK(std::abs(fromEntry / conversion.divisor + conversion.shift - entered) <=
                   0.5 * step * 1.0001 + 1e-9);
    return 0;
}
