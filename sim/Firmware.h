#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vq742sim {

// The version is kept in hundredths (2.20 is 220) so that every gate compares exactly.
struct Firmware
{
    int hundredths = 220;
};

inline constexpr int StoredPatterns = 300;
inline constexpr int SegmentsPerPattern = 100;
inline constexpr int PatternRegisters = 81;
inline constexpr int SegmentRegisters = 29;
inline constexpr int MaxRunParams = 16;
inline constexpr int MaxUserParams = 512;
inline constexpr int DiNames = 8;
inline constexpr int UserInfoTexts = 3;
inline constexpr int MaxTexts = DiNames + UserInfoTexts + StoredPatterns;
inline constexpr int TextFieldSize = 29;
inline constexpr int DisplayWidth = 320;
inline constexpr int DisplayHeight = 240;

constexpr int runParamCount(Firmware fw)
{
    return fw.hundredths > 160 ? 13 : 16;
}

constexpr int userParamCount(Firmware fw)
{
    if (fw.hundredths >= 220)
        return 512;
    if (fw.hundredths >= 209)
        return 492;
    if (fw.hundredths >= 181)
        return 456;
    return 392;
}

constexpr int maxPatternNo(Firmware fw)
{
    return fw.hundredths >= 220 ? 100 : 300;
}

constexpr int textRegisterCount(Firmware fw)
{
    return DiNames + UserInfoTexts + maxPatternNo(fw);
}

// Older firmware ends the current-values reply after the segment finish minutes.
constexpr bool hasLongCurrentValues(Firmware fw)
{
    return fw.hundredths > 160;
}

// Accepts "2.2", "2.20" or "1.6"; more than two decimals are refused.
std::optional<Firmware> parseFirmware(std::string_view text);

// "2.20" for 220.
std::string firmwareText(Firmware fw);

} // namespace vq742sim
