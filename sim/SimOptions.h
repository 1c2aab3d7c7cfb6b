#pragma once

#include "FaultPlan.h"
#include "Firmware.h"

#include <string>
#include <string_view>
#include <vector>

namespace vq742sim {

enum class Pacing { Line, Off, Fixed };

struct SimOptions
{
    bool pty = false;
    std::string linkPath;   // with pty
    std::string devicePath; // a real serial port
    Firmware firmware;
    std::vector<int> stations{1};
    Pacing pacing = Pacing::Line;
    int paceBaud = 0;     // with Pacing::Fixed
    int requiredBaud = 0; // 0: any line speed is understood
    std::string controlPath;
    std::vector<Fault> faults;
    unsigned seed = 742;
    bool verbose = false;
    bool timing = false; // log each reply's turnaround
    bool echo = false;   // hand every request back before its reply, as an RS-485 adapter does
    bool help = false;
    bool version = false;
};

struct ParsedOptions
{
    SimOptions options;
    std::string error;
};

ParsedOptions parseOptions(const std::vector<std::string_view> &args);

extern const char *const UsageText;

} // namespace vq742sim
