/*
 * Derives the text register count, grid size and row labels from the number of patterns the
 * firmware holds.
 */
#include "textdata/TextRegisters.h"

#include "link/FirmwareGates.h"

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
    // The tests run in ascending order, each relying on the one before: register 8 gives "DI Name
    // 8", 11 "User Info 3" and 12 "Pattern Name 1".
    if (registerNumber <= DiNameCount)
        return QStringLiteral("DI Name %1").arg(registerNumber);
    if (registerNumber < FirstPatternNameRegister)
        return QStringLiteral("User Info %1").arg(registerNumber - DiNameCount);
    return QStringLiteral("Pattern Name %1").arg(registerNumber - FirstPatternNameRegister + 1);
}
