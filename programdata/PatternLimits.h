#pragma once

// The highest pattern number the controller holds: 100 from firmware 2.2 on, otherwise 300
// (0, not identified yet, included). Pattern names in the text registers follow the same gate.
constexpr int maxPatternNo(double firmwareVersion)
{
    return firmwareVersion >= 2.2 ? 100 : 300;
}

// A whole-pattern read accepts this many patterns whatever the firmware.
inline constexpr int AllReadMaxPatternNo = 300;
