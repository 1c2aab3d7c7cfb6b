#include "programdata/PatternRegisters.h"

#include "link/NumberText.h"

namespace {
// Registers are looked up by their number less one.
constexpr bool numberedInOrder()
{
    for (int i = 0; i < PatternRegisterCount; ++i) {
        if (PatternRegisterTable[i].number != i + 1)
            return false;
    }
    return true;
}
static_assert(numberedInOrder());
} // namespace

RegisterConversion patternConversion(int registerNumber)
{
    if (registerNumber < 1 || registerNumber > PatternRegisterCount)
        return RegisterConversion::plain();
    return PatternRegisterTable[registerNumber - 1].conversion;
}

QString patternRealText(int registerNumber, quint16 raw)
{
    return patternConversion(registerNumber).realText(raw);
}

std::int32_t patternRawFromEntry(int registerNumber, double value)
{
    return roundToInt32(patternConversion(registerNumber).rawFromValue(value));
}
