#include "FaultControl.h"

#include <cstdio>
#include <fstream>

namespace vq742sim {

FaultControl::FaultControl(std::vector<Fault> standing, std::string controlPath)
    : m_standing(std::move(standing)), m_controlPath(std::move(controlPath))
{}

std::vector<Fault> FaultControl::take(std::string_view letters, std::vector<std::string> &warnings,
                                      const std::function<bool(const Fault &)> &wanted)
{
    const auto picked = [&](const Fault &f) {
        return faultApplies(f, letters) && (!wanted || wanted(f));
    };
    std::vector<Fault> active;
    for (auto it = m_standing.begin(); it != m_standing.end();) {
        if (picked(*it)) {
            active.push_back(*it);
            if (it->once) {
                it = m_standing.erase(it);
                continue;
            }
        }
        ++it;
    }
    if (m_controlPath.empty())
        return active;

    std::ifstream in(m_controlPath);
    if (!in)
        return active; // no file: no faults from it
    std::vector<std::string> kept;
    bool consumed = false;
    for (std::string line; std::getline(in, line);) {
        const FaultLine parsed = parseFaultLine(line);
        if (!parsed.error.empty())
            warnings.push_back(m_controlPath + ": " + parsed.error);
        const bool applies = parsed.error.empty() && !parsed.blank && picked(parsed.fault);
        if (applies)
            active.push_back(parsed.fault);
        if (applies && parsed.fault.once)
            consumed = true;
        else
            kept.push_back(line);
    }
    in.close();
    if (consumed) {
        // Replaced whole, so that a reader never sees half a file.
        const std::string temporary = m_controlPath + ".tmp";
        {
            std::ofstream out(temporary, std::ios::trunc);
            for (const std::string &line : kept)
                out << line << '\n';
        }
        if (std::rename(temporary.c_str(), m_controlPath.c_str()) != 0)
            warnings.push_back(m_controlPath + ": could not remove the faults used up");
    }
    return active;
}

} // namespace vq742sim
