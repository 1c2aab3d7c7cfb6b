#include "runparams/RunParamRegisters.h"

#include "link/NumberText.h"

namespace {
// Windows find a register's entry by its number less one.
constexpr bool numberedInOrder()
{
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
    return firmwareVersion > 1.6 ? 13 : MaxRunParamCount;
}

RunParamScale runParamScale(double number)
{
    for (const RunParamRegister &reg : RunParamRegisterTable) {
        if (number == reg.number)
            return reg.scale;
    }
    return RunParamScale::Plain;
}

QString runParamRealText(double number, quint16 raw)
{
    switch (runParamScale(number)) {
    case RunParamScale::Temperature:
        return formatFixed(raw / 100.0 - 100.0, 2);
    case RunParamScale::Humidity:
        return formatFixed(raw / 10.0, 1);
    case RunParamScale::Plain:
        break;
    }
    return QString::number(raw);
}

std::int32_t runParamRawFromEntry(double number, QStringView entry)
{
    const double x = readNumber(entry);
    switch (runParamScale(number)) {
    case RunParamScale::Temperature:
        return roundToInt32((x + 100.0) * 100.0);
    case RunParamScale::Humidity:
        return roundToInt32(x * 10.0);
    case RunParamScale::Plain:
        break;
    }
    return roundToInt32(x);
}
