#pragma once

#include <QString>

// The text registers: 1-8 the names of digital inputs 1-8, 9-11 user information texts 1-3,
// then one pattern name per pattern (pattern k in register k + 11). AllRegisters
// (link/RegisterCommand.h) means every text and is only ever read.
inline constexpr int DiNameCount = 8;
inline constexpr int UserInfoCount = 3;
inline constexpr int FirstPatternNameRegister = DiNameCount + UserInfoCount + 1;

// The highest text register with `maxPatternNo` pattern names: 311 with 300, 111 with 100.
constexpr int textRegisterCountFor(int maxPatternNo)
{
    return maxPatternNo + DiNameCount + UserInfoCount;
}
// The same by firmware version (0, not identified yet, counts as the oldest).
int textRegisterCount(double firmwareVersion);
// The all-text grid: one header row, then one row per register.
int textGridRowCount(double firmwareVersion);

// "DI Name 3", "User Info 1", "Pattern Name 17"...; empty outside 1 to the register count.
QString textRegisterLabel(int registerNumber, int maxPatternNo);
