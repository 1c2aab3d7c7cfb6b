#pragma once

#include "Bytes.h"
#include "ControllerModel.h"

#include <cstdint>

namespace vq742sim {

// 3-3-2 pixel bytes: red in bits 7-5, green in 4-2, blue in 1-0.
inline constexpr std::uint8_t PixelRed = 0xE0;
inline constexpr std::uint8_t PixelGreen = 0x1C;
inline constexpr std::uint8_t PixelBlue = 0x03;
inline constexpr std::uint8_t PixelWhite = 0xFF;
inline constexpr std::uint8_t PixelBlack = 0x00;

// The controller's screen, 320 x 240 pixel bytes, top row first: a white frame, a red
// block in the top-left corner, the present values and set-points as text, and colour
// bars red, green, blue, yellow, cyan, magenta, white, black from left to right.
Bytes renderDisplay(const CurrentValues &values);

} // namespace vq742sim
