#pragma once

#include "Firmware.h"

#include <cstdint>

namespace vq742sim {

// How the controller scales a user parameter: raw / divisor - offset.
enum class UserParamScale {
    Plain,
    Div100,
    Div10,
    Div100Minus100,
    Div10Minus200,
    Div100Minus5,
    Div100Minus300,
    Div10Minus1000,
    Div10Minus3000,
    Minus3000
};

// The register map of the firmware: the current one from 2.20, the earlier one below.
// Registers a map does not list are Plain.
UserParamScale userParamScale(Firmware fw, int reg);

// A value as a working chamber might hold it: set-points near room conditions, offsets
// near zero, small counts and switches for the plain registers.
std::uint16_t defaultUserParam(Firmware fw, int reg);

} // namespace vq742sim
