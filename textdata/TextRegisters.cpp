#include "textdata/TextRegisters.h"

#include "link/NumberText.h"
#include "programdata/PatternLimits.h"

int textRegisterCount(double firmwareVersion)
{
    return textRegisterCountFor(maxPatternNo(firmwareVersion));
}

int textGridRowCount(double firmwareVersion)
{
    return textRegisterCount(firmwareVersion) + 1;
}

QString textRegisterLabel(int registerNumber, int maxPatternNo)
{
    if (registerNumber < 1 || registerNumber > textRegisterCountFor(maxPatternNo))
        return {};
    if (registerNumber <= DiNameCount)
        return QStringLiteral("DI Name %1").arg(registerNumber);
    if (registerNumber < FirstPatternNameRegister)
        return QStringLiteral("User Info %1").arg(registerNumber - DiNameCount);
    return QStringLiteral("Pattern Name %1").arg(registerNumber - FirstPatternNameRegister + 1);
}

std::optional<int> textRegisterFromEntry(QStringView entry, int registerCount)
{
    const double x = readNumber(entry);
    if (x < 1 || x > registerCount)
        return std::nullopt;
    return static_cast<int>(roundHalfEven(x));
}

QString textRegisterRangeMessage(int registerCount)
{
    return QStringLiteral("RegNo(1 ~ %1)").arg(registerCount);
}
