#pragma once

#include "FaultPlan.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vq742sim {

// The faults in force: those given on the command line and those in the control file,
// which is read afresh before every reply so that a test can change it between requests.
// A "once" fault is used up by the reply it applies to: it is dropped from the list, and
// its line is removed from the control file.
class FaultControl
{
public:
    FaultControl(std::vector<Fault> standing, std::string controlPath);

    // The faults for a request to `letters` that `wanted` picks, all of them without it;
    // problems with the file go to `warnings`. A fault not picked is left as it is, so a
    // "once" echo fault waits for the next request that is echoed.
    std::vector<Fault> take(std::string_view letters, std::vector<std::string> &warnings,
                            const std::function<bool(const Fault &)> &wanted = {});

private:
    std::vector<Fault> m_standing;
    std::string m_controlPath;
};

} // namespace vq742sim
