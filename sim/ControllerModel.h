#pragma once

#include "Firmware.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vq742sim {

using TextField = std::array<std::uint8_t, TextFieldSize>;

// The rows of the current-values reply, in the order they are sent.
struct CurrentValues
{
    std::uint16_t tSv = 0, tPv = 0, tMv = 0, hSv = 0, hPv = 0, hMv = 0;
    std::uint16_t inputStatus = 0, tempStatus = 0, alarmStatus = 0, relays = 0, outputs = 0,
                  digitalInputs = 0;
    std::uint8_t runMode = 0;
    std::uint16_t runHours = 0;
    std::uint8_t runMinutes = 0, runSeconds = 0;
    std::uint16_t segmentRunHours = 0;
    std::uint8_t segmentRunMinutes = 0;
    std::uint16_t segmentFinishHours = 0;
    std::uint8_t segmentFinishMinutes = 0;
    std::uint16_t runPattern = 0;
    std::uint8_t runSegment = 0;
    std::uint16_t repeatCount = 0, repeatNumber = 0;
    std::uint8_t linkCount = 0, linkNumber = 0;
    std::uint8_t upSteadyDownWait = 0;
};

// The controller's memory and a simple chamber: present values follow the running
// set-points with a lag, the running set-points ramp toward the targets, and the run time
// counts while the controller runs. Callers keep numbers within the ranges they check.
class ControllerModel
{
public:
    explicit ControllerModel(Firmware firmware);

    Firmware firmware() const { return m_firmware; }
    void advance(double seconds);
    CurrentValues currentValues() const;

    std::uint16_t runParam(int reg) const;
    void setRunParam(int reg, std::uint16_t value);
    std::uint16_t userParam(int reg) const { return m_userParams[index(reg)]; }
    void setUserParam(int reg, std::uint16_t value);
    std::uint16_t patternRegister(int pattern, int reg) const;
    void setPatternRegister(int pattern, int reg, std::uint16_t value);
    std::uint16_t segmentRegister(int pattern, int segment, int reg) const;
    void setSegmentRegister(int pattern, int segment, int reg, std::uint16_t value);
    const TextField &text(int reg) const { return m_texts[index(reg)]; }
    void setText(int reg, const TextField &text);

    // A request begins: until the next, what its writes replace is kept, so that a fault can
    // take them back (a controller that acknowledges a write and keeps its old value).
    void beginRequest();
    void takeBackWrites();

private:
    static std::size_t index(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }
    static std::size_t patternIndex(int pattern, int reg);
    static std::size_t segmentIndex(int pattern, int segment, int reg);
    bool running() const { return m_runParams[0] == 1; }
    void initPattern(int pattern);
    void initSegment(int pattern, int segment);
    // Keeps how to put back what a write is about to replace.
    void remember(std::function<void()> putBack);

    Firmware m_firmware;
    double m_clock = 0;
    double m_runTime = 0;
    double m_tempPv = 21.5;
    double m_humiPv = 38.0;
    std::array<std::uint16_t, MaxRunParams> m_runParams{};
    std::vector<std::uint16_t> m_userParams;
    std::vector<std::uint16_t> m_patterns;
    std::vector<std::uint16_t> m_segments;
    std::vector<TextField> m_texts;
    bool m_remembering = false; // not while the model sets itself up
    std::vector<std::function<void()>> m_putBack;
};

} // namespace vq742sim
