/*
 * Gives the simulator one byte-buffer type and the control bytes that frame its replies.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace vq742sim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t Stx = 2;
inline constexpr std::uint8_t Etx = 3;
inline constexpr std::uint8_t Lf = 10;
inline constexpr std::uint8_t Cr = 13;

} // namespace vq742sim
