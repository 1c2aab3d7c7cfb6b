/*
 * Converts between a version string and its count of hundredths, so that "2.2" and "2.20" both
 * become 220 and print as "2.20".
 */
#include "Firmware.h"

namespace vq742sim {

std::optional<Firmware> parseFirmware(std::string_view text)
{
    const auto dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    // Without a dot, or with nothing after it, the fraction is empty: "2" and "2." both give 200.
    if (whole.empty() || whole.size() > 2 || fraction.size() > 2)
        return std::nullopt;
    int value = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    int hundredths = 0;
    // A missing decimal counts as zero, so ".2" means 20 hundredths and not 2.
    for (std::size_t i = 0; i < 2; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9')
            return std::nullopt;
        hundredths = hundredths * 10 + (c - '0');
    }
    return Firmware{value * 100 + hundredths};
}

std::string firmwareText(Firmware fw)
{
    const int fraction = fw.hundredths % 100;
    return std::to_string(fw.hundredths / 100) + '.' + static_cast<char>('0' + fraction / 10) +
           static_cast<char>('0' + fraction % 10);
}

} // namespace vq742sim
