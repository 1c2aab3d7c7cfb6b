/*
 * Tells how many run-parameter registers the firmware has and converts their words to text and
 * operator entries to raw numbers. Both directions look up the register's scale in
 * RunParamRegisterTable, then apply the conversion behind that scale, so reading and writing stay
 * inverse to each other.
 */
#include "runparams/RunParamRegisters.h"

#include "link/FirmwareGates.h"

namespace {
// Windows find a register's entry by its number less one.
constexpr bool numberedInOrder()
{
    // Reordering the table or leaving a gap in its numbers stops the build here.
    for (int i = 0; i < MaxRunParamCount; ++i) {
        if (RunParamRegisterTable[i].number != i + 1)
            return false;
    }
    return true;
}
static_assert(numberedInOrder());
} // namespace

int runParamCount(double firmwareVersion)
{
    return firmwareAfter1_6(firmwareVersion) ? 13 : MaxRunParamCount;
}

RunParamScale runParamScale(double number)
{
    for (const RunParamRegister &reg : RunParamRegisterTable) {
        if (number == reg.number)
            return reg.scale;
    }
    return RunParamScale::Plain;
}

RegisterConversion runParamConversion(RunParamScale scale)
{
    switch (scale) {
    case RunParamScale::Temperature:
        return RegisterConversion::scaled(100, -100, 2);
    case RunParamScale::Humidity:
        return RegisterConversion::scaled(10, 0, 1);
    case RunParamScale::Plain:
        break;
    }
    return RegisterConversion::plain();
}

QString runParamRealText(double number, quint16 raw)
{
    return runParamConversion(runParamScale(number)).realText(raw);
}

std::int32_t runParamRawFromEntry(double number, QStringView entry)
{
    // An entry of 50.5 on register 11 is scaled by 10 and gives 505.
    return runParamConversion(runParamScale(number)).rawFromEntry(entry);
}
