/*
 * Simulates a controller and its chamber in memory. The constructor fills run parameters, user
 * parameters, patterns, segments and texts with plausible contents; advance moves the clock, the
 * set-points and the chamber on, and currentValues packs the state into one reading without
 * changing it. Setters pass remember a function that restores the old value, so a request begun
 * with beginRequest can be undone by takeBackWrites. Register, pattern and segment numbers count
 * from 1, and the run time is one count of seconds behind three registers.
 */
#include "ControllerModel.h"

#include "UserParamMap.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace vq742sim {

namespace {

// The values are register numbers counting on from 1, so the order matters: RunTempSv is 10 and
// RunTimeSeconds 16. A name put in between would shift those after it.
enum RunParam {
    RunStop = 1,
    ProgramStep,
    ProgramHold,
    TempAt,
    HumiAt,
    TempPid,
    HumiPid,
    StartPattern,
    StartSegment,
    RunTempSv,
    RunHumiSv,
    TargetTempSv,
    TargetHumiSv,
    RunTimeHours,
    RunTimeMinutes,
    RunTimeSeconds
};

constexpr double AmbientTemp = 23.0;
constexpr double AmbientHumi = 45.0;
// The time constant of the chamber's lag: after 60 seconds it has covered about 63 % of the way to
// its target.
constexpr double ChamberLagSeconds = 60.0;
constexpr double TempRampPerSecond = 5.0; // raw units, 0.05 degrees
constexpr double HumiRampPerSecond = 2.0; // raw units, 0.2 %

constexpr std::string_view DiNameTexts[DiNames] = {
    "DOOR OPEN",         "WATER LEVEL LOW", "HEATER OVERLOAD", "FAN MOTOR FAULT",
    "REFRIGERATOR TRIP", "EMERGENCY STOP",  "DI 7 SPARE",      "DI 8 SPARE"};
constexpr std::string_view UserInfoStrings[UserInfoTexts] = {
    "VQ742 BENCH SIMULATOR", "CHAMBER 1 / LAB 2", "SERVICE TEL 0100-742"};

// One step of a climate test profile: temperature and humidity set-points, the segment's
// time as hours and minutes (130 is 1:30), and whether it waits for the chamber to settle.
struct ProfileStep
{
    double temp;
    double humi;
    std::uint16_t hourMin;
    bool wait;
};

constexpr ProfileStep Profile[] = {
    {25.0, 50.0, 30, false},  {40.0, 60.0, 100, false}, {40.0, 90.0, 200, true},
    {60.0, 90.0, 130, false}, {85.0, 85.0, 1000, true}, {85.0, 50.0, 100, false},
    {25.0, 50.0, 45, false},  {-10.0, 0.0, 100, false}, {-40.0, 0.0, 200, true},
    {25.0, 50.0, 30, false},
};
constexpr int ProfileSteps = static_cast<int>(std::size(Profile));

// 12500 is 25.0 degrees, and 0 is -100.0, the lowest a word can hold.
double tempFromRaw(std::uint16_t raw)
{
    return raw / 100.0 - 100.0;
}
double humiFromRaw(std::uint16_t raw)
{
    return raw / 10.0;
}

// Rounds to the nearest whole number and limits it before narrowing, so that a value out of range
// stops at the end instead of wrapping: -3 gives 0, 70000 gives 65535.
std::uint16_t clampRaw(double raw)
{
    return static_cast<std::uint16_t>(std::clamp(std::lround(raw), 0L, 65535L));
}

// Text longer than the field is cut at its size; shorter text leaves the rest as the empty field
// has it.
TextField makeText(std::string_view text)
{
    TextField field{};
    std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
    return field;
}

// Stops at the target instead of passing it: from 12498 toward 12500 by 5 gives 12500. The step
// must not be negative.
double moveToward(double value, double target, double step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// Up, steady or down in the bit order of the USDW byte: U, S, D, W from the high bit.
std::uint8_t trendBits(double pv, double sv, double band)
{
    // The band's ends count as steady. With a set-point of 25.0 and a band of 0.1, 24.8 gives the
    // U bit and 25.05 the S bit; the W bit is not set here.
    if (pv < sv - band)
        return 0b1000;
    if (pv > sv + band)
        return 0b0010;
    return 0b0100;
}

} // namespace

// The stores get their full size here. The functions kept by remember hold references into them,
// so resizing a store later would leave those dangling.
ControllerModel::ControllerModel(Firmware firmware)
    : m_firmware(firmware), m_userParams(MaxUserParams),
      m_patterns(static_cast<std::size_t>(StoredPatterns) * PatternRegisters),
      m_segments(static_cast<std::size_t>(StoredPatterns) * SegmentsPerPattern * SegmentRegisters),
      m_texts(MaxTexts)
{
    // Starts running at 25.0 degrees and 50.0 %, with the targets equal to the set-points so that
    // nothing ramps. The last three zeros only fill the run time's places, since runParam works
    // those out from m_runTime.
    m_runParams = {1, 0, 0, 0, 0, 1, 1, 1, 1, 12500, 500, 12500, 500, 0, 0, 0};
    m_runTime = 2 * 3600 + 15 * 60 + 30;

    for (int r = 1; r <= MaxUserParams; ++r)
        setUserParam(r, defaultUserParam(firmware, r));
    for (int p = 1; p <= StoredPatterns; ++p) {
        initPattern(p);
        for (int s = 1; s <= SegmentsPerPattern; ++s)
            initSegment(p, s);
    }

    for (int i = 0; i < DiNames; ++i)
        setText(i + 1, makeText(DiNameTexts[i]));
    for (int i = 0; i < UserInfoTexts; ++i)
        setText(DiNames + i + 1, makeText(UserInfoStrings[i]));
    for (int p = 1; p <= StoredPatterns; ++p) {
        std::string name = "PATTERN 000";
        name[8] = static_cast<char>('0' + p / 100);
        name[9] = static_cast<char>('0' + p / 10 % 10);
        name[10] = static_cast<char>('0' + p % 10);
        // All texts share one numbering: input names first, then the user information, then the
        // pattern names. The three digits start at position 8, so pattern 42 becomes "PATTERN
        // 042".
        setText(DiNames + UserInfoTexts + p, makeText(name));
    }
}

void ControllerModel::initPattern(int p)
{
    // Every tenth pattern links to the next, as a program too long for one pattern would.
    const auto size = static_cast<std::uint16_t>(5 + (p - 1) % 16);
    // Pattern 9 links to 10 and 19 to 20; 0 means no link.
    const auto link = static_cast<std::uint16_t>(p % 10 == 9 ? p + 1 : 0);
    const double startTemp = 20.0 + p % 3 * 2.5;
    const std::uint16_t head[9] = {
        size,                                 // Size
        20,                                   // Wait Temp, 2.0
        50,                                   // Wait Humi, 5.0
        10,                                   // Wait Hour/Min, 0:10
        static_cast<std::uint16_t>(p % 3),    // ReptNo
        link,                                 // LinkPtn
        0,                                    // StartRunMode: from the set-point
        clampRaw((startTemp + 100.0) * 10.0), // TempSSV, raw / 10 - 100
        500,                                  // HumiSSV, 50.0
    };
    for (int r = 1; r <= 9; ++r)
        setPatternRegister(p, r, head[r - 1]);
    // Repeat groups: segments 2-3 three times, and the last two twice in longer patterns.
    const std::uint16_t groups[2][3] = {{2, 3, 3}, {static_cast<std::uint16_t>(size - 1), size, 2}};
    // Group k fills registers 3k + 7 to 3k + 9: 10 to 12, then 13 to 15. A pattern of 8 segments
    // gets a second group over segments 7 and 8; one of 7 or fewer has only the first.
    for (int k = 1; k <= (size >= 8 ? 2 : 1); ++k) {
        for (int i = 0; i < 3; ++i)
            setPatternRegister(p, 3 * k + 7 + i, groups[k - 1][i]);
    }
    // Alarms: deviation high and low by 5.00, absolute high at 90.00, the fourth unused;
    // set-points raw / 100 - 300, hysteresis raw / 10.
    const std::uint16_t alarms[4][3] = {
        {1, 30500, 10}, {2, 29500, 10}, {3, 39000, 20}, {0, 30000, 0}};
    // Alarm k fills registers 3k + 67 to 3k + 69, from 70 for the first up to 81 for the fourth.
    // Registers not set in this method keep the zero the store began with.
    for (int k = 1; k <= 4; ++k) {
        for (int i = 0; i < 3; ++i)
            setPatternRegister(p, 3 * k + 67 + i, alarms[k - 1][i]);
    }
}

void ControllerModel::initSegment(int p, int s)
{
    // Each pattern starts one step further into the profile, and the steps repeat: pattern 1
    // begins at step 0, pattern 2 at step 1, and segment 9 of pattern 3 is back at step 0.
    const ProfileStep &step = Profile[(s - 1 + p - 1) % ProfileSteps];
    setSegmentRegister(p, s, 1, clampRaw((step.temp + 100.0) * 100.0));
    setSegmentRegister(p, s, 2, clampRaw(step.humi * 10.0));
    setSegmentRegister(p, s, 3, step.wait ? 1 : 0);
    setSegmentRegister(p, s, 4, step.hourMin);
    // Time signals: TS1 on through humid segments, TS2 on after 0:05 for 0:15 when cold.
    if (step.humi >= 80.0)
        setSegmentRegister(p, s, 6, 1);
    if (step.temp < 0.0) {
        setSegmentRegister(p, s, 9, 2);
        setSegmentRegister(p, s, 10, 5);
        setSegmentRegister(p, s, 11, 15);
    }
}

// Patterns lie one after another, each with its registers together. The pattern number is not
// checked here, so callers keep it within 1 to StoredPatterns.
std::size_t ControllerModel::patternIndex(int pattern, int reg)
{
    return static_cast<std::size_t>(pattern - 1) * PatternRegisters + index(reg);
}

// Segments lie in order within their pattern, and patterns in order after each other. A segment
// number past SegmentsPerPattern would land in the next pattern.
std::size_t ControllerModel::segmentIndex(int pattern, int segment, int reg)
{
    return (static_cast<std::size_t>(pattern - 1) * SegmentsPerPattern +
            static_cast<std::size_t>(segment - 1)) *
               SegmentRegisters +
           index(reg);
}

std::uint16_t ControllerModel::patternRegister(int pattern, int reg) const
{
    return m_patterns[patternIndex(pattern, reg)];
}

// Dropping the list makes the writes of the request before final. Nothing in these methods turns
// remembering off again, so later writes are kept until the next call.
void ControllerModel::beginRequest()
{
    m_putBack.clear();
    m_remembering = true;
}

// The kept functions assign the old values directly. Going through the setters would add to the
// list while it is being walked.
void ControllerModel::takeBackWrites()
{
    // Newest first: a register written twice gets its first value back.
    for (auto it = m_putBack.rbegin(); it != m_putBack.rend(); ++it)
        (*it)();
    m_putBack.clear();
}

void ControllerModel::remember(std::function<void()> putBack)
{
    if (m_remembering)
        m_putBack.push_back(std::move(putBack));
}

void ControllerModel::setUserParam(int reg, std::uint16_t value)
{
    std::uint16_t &word = m_userParams[index(reg)];
    // The old value is copied into the function here, so this must come before the assignment.
    remember([&word, old = word] { word = old; });
    word = value;
}

void ControllerModel::setText(int reg, const TextField &text)
{
    TextField &field = m_texts[index(reg)];
    remember([&field, old = field] { field = old; });
    field = text;
}

void ControllerModel::setPatternRegister(int pattern, int reg, std::uint16_t value)
{
    std::uint16_t &word = m_patterns[patternIndex(pattern, reg)];
    remember([&word, old = word] { word = old; });
    word = value;
}

std::uint16_t ControllerModel::segmentRegister(int pattern, int segment, int reg) const
{
    return m_segments[segmentIndex(pattern, segment, reg)];
}

void ControllerModel::setSegmentRegister(int pattern, int segment, int reg, std::uint16_t value)
{
    std::uint16_t &word = m_segments[segmentIndex(pattern, segment, reg)];
    remember([&word, old = word] { word = old; });
    word = value;
}

// The run time is split from whole seconds: 8130 reads as 2, 15 and 30. Hours stop at 65535
// instead of wrapping.
std::uint16_t ControllerModel::runParam(int reg) const
{
    const auto total = static_cast<long>(m_runTime);
    switch (reg) {
    case RunTimeHours:
        return static_cast<std::uint16_t>(std::min(total / 3600, 65535L));
    case RunTimeMinutes:
        return static_cast<std::uint16_t>(total / 60 % 60);
    case RunTimeSeconds:
        return static_cast<std::uint16_t>(total % 60);
    default:
        return m_runParams[index(reg)];
    }
}

void ControllerModel::setRunParam(int reg, std::uint16_t value)
{
    // The run time's registers share one count.
    remember([this, params = m_runParams, time = m_runTime] {
        m_runParams = params;
        m_runTime = time;
    });
    const auto total = static_cast<long>(m_runTime);
    // Each case replaces its own part and keeps the other two, dropping any fraction of a second.
    // At 2:15:30, writing 20 minutes gives 2:20:30; 75 minutes carries over and gives 3:15:30.
    switch (reg) {
    case RunTimeHours:
        m_runTime = static_cast<double>(value * 3600L + total % 3600);
        break;
    case RunTimeMinutes:
        m_runTime = static_cast<double>(total - total / 60 % 60 * 60 + value * 60L);
        break;
    case RunTimeSeconds:
        m_runTime = static_cast<double>(total - total % 60 + value);
        break;
    default:
        m_runParams[index(reg)] = value;
    }
}

void ControllerModel::advance(double seconds)
{
    // Written this way round, the test also turns away a NaN, which would otherwise spread into
    // the clock and the chamber's values.
    if (!(seconds > 0))
        return;
    m_clock += seconds;
    double tempTarget = AmbientTemp;
    double humiTarget = AmbientHumi;
    // While stopped, the run time and set-points stand still and the chamber drifts to ambient.
    // While running, the set-points move first, so the chamber follows their new values in the
    // same step: one second takes 12500 toward 13000 as far as 12505.
    if (running()) {
        m_runTime += seconds;
        auto &tSv = m_runParams[index(RunTempSv)];
        auto &hSv = m_runParams[index(RunHumiSv)];
        tSv = clampRaw(
            moveToward(tSv, m_runParams[index(TargetTempSv)], TempRampPerSecond * seconds));
        hSv = clampRaw(
            moveToward(hSv, m_runParams[index(TargetHumiSv)], HumiRampPerSecond * seconds));
        tempTarget = tempFromRaw(tSv);
        humiTarget = humiFromRaw(hSv);
    }
    // The share of the gap closed in this step. For a constant target, one long step ends where
    // many short ones would, and it does not overshoot: 60 seconds take 23.0 toward 25.0 to about
    // 24.26.
    const double follow = 1.0 - std::exp(-seconds / ChamberLagSeconds);
    m_tempPv += (tempTarget - m_tempPv) * follow;
    m_humiPv += (humiTarget - m_humiPv) * follow;
}

CurrentValues ControllerModel::currentValues() const
{
    CurrentValues v;
    const double tSv = tempFromRaw(m_runParams[index(RunTempSv)]);
    const double hSv = humiFromRaw(m_runParams[index(RunHumiSv)]);
    // A small wobble so that an operator sees the values are live.
    const double tPv = m_tempPv + 0.03 * std::sin(m_clock * 0.7);
    const double hPv = m_humiPv + 0.2 * std::sin(m_clock * 0.45);
    const bool on = running();
    // The output is proportional to the deviation: 40 % at the set-point and 15 % more for each
    // degree below it, so it is full from 4 degrees below. Humidity starts from 30 % with 4 % a
    // point.
    const double tMv = on ? std::clamp(40.0 + 15.0 * (tSv - tPv), 0.0, 100.0) : 0.0;
    const double hMv = on ? std::clamp(30.0 + 4.0 * (hSv - hPv), 0.0, 100.0) : 0.0;

    v.tSv = m_runParams[index(RunTempSv)];
    v.tPv = clampRaw((tPv + 100.0) * 100.0);
    v.tMv = clampRaw(tMv * 100.0);
    v.hSv = m_runParams[index(RunHumiSv)];
    v.hPv = clampRaw(hPv * 10.0);
    v.hMv = clampRaw(hMv * 100.0);
    v.inputStatus = on ? 0x0005 : 0x0002;
    v.tempStatus = static_cast<std::uint16_t>((on ? 0x0001 : 0) | (runParam(TempAt) ? 0x0002 : 0));
    v.alarmStatus = 0;
    // The whole chain of bits belongs to the running case; stopped, every relay is off. 0x0008 and
    // 0x0004 are on whenever it runs, the lowest two only while their output is above zero.
    v.relays = static_cast<std::uint16_t>(
        on ? 0x0008 | (tMv > 0 ? 0x0001 : 0) | (hMv > 0 ? 0x0002 : 0) | 0x0004 : 0);
    v.outputs = on ? 0x0001 : 0;
    v.digitalInputs = 0;
    v.runMode = 1; // fixed set-point operation
    v.runHours = runParam(RunTimeHours);
    v.runMinutes = static_cast<std::uint8_t>(runParam(RunTimeMinutes));
    v.runSeconds = static_cast<std::uint8_t>(runParam(RunTimeSeconds));
    // The run time counted through 90-minute segments.
    const long segmentMinutes = static_cast<long>(m_runTime) / 60 % 90;
    // At 2:15:30 the run has lasted 135 minutes, 45 into its second segment, so this gives 0 hours
    // and 45 minutes.
    v.segmentRunHours = static_cast<std::uint16_t>(segmentMinutes / 60);
    v.segmentRunMinutes = static_cast<std::uint8_t>(segmentMinutes % 60);
    v.segmentFinishHours = 1;
    v.segmentFinishMinutes = 30;
    v.runPattern = m_runParams[index(StartPattern)];
    v.runSegment = static_cast<std::uint8_t>(m_runParams[index(StartSegment)]);
    v.repeatCount = 0;
    // The start pattern's register can hold any word, 0 included, so it is limited to a stored
    // pattern before the lookup; runPattern itself still reports the word as written. Register 5
    // is the pattern's ReptNo.
    v.repeatNumber = patternRegister(std::clamp<int>(v.runPattern, 1, StoredPatterns), 5);
    v.linkCount = 0;
    v.linkNumber = 0;
    // Temperature takes the high four bits and humidity the low four, so both steady is 0x44. The
    // bands are wider than the wobble of 0.03 and 0.2, so a settled chamber does not flicker
    // between states.
    v.upSteadyDownWait =
        static_cast<std::uint8_t>(trendBits(tPv, tSv, 0.1) << 4 | trendBits(hPv, hSv, 0.5));
    return v;
}

} // namespace vq742sim
