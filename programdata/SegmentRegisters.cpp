#include "programdata/SegmentRegisters.h"

#include "link/NumberText.h"

namespace {
// Registers are looked up by their number less one.
constexpr bool numberedInOrder()
{
    for (int i = 0; i < SegmentRegisterCount; ++i) {
        if (SegmentRegisterTable[i].number != i + 1)
            return false;
    }
    return true;
}
static_assert(numberedInOrder());
} // namespace

RegisterConversion segmentConversion(int registerNumber)
{
    if (registerNumber < 1 || registerNumber > SegmentRegisterCount)
        return RegisterConversion::plain();
    return SegmentRegisterTable[registerNumber - 1].conversion;
}

QString segmentRealText(int registerNumber, quint16 raw)
{
    return segmentConversion(registerNumber).realText(raw);
}

std::int32_t segmentRawFromEntry(int registerNumber, double value)
{
    return roundToInt32(segmentConversion(registerNumber).rawFromValue(value));
}
