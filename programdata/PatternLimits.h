#pragma once

// The highest pattern number by firmware is the gate maxPatternNo (link/FirmwareGates.h).

// A whole-pattern read accepts this many patterns whatever the firmware.
inline constexpr int AllReadMaxPatternNo = 300;
