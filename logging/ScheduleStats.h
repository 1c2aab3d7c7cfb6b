#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// How late each poll started against its plan, kept as a histogram of 0.1 ms steps up to one
// second (later ones in the last step), so that memory stays the same over any run.
class ScheduleStats
{
public:
    ScheduleStats();

    void add(std::chrono::nanoseconds lateness);
    std::int64_t count() const { return m_count; }
    // The lateness below which `fraction` of the polls started, in milliseconds (to the step
    // above, at most the latest); 0 before any poll.
    double percentileMs(double fraction) const;
    double maxMs() const;

private:
    std::vector<std::int64_t> m_steps;
    std::int64_t m_count = 0;
    std::chrono::nanoseconds m_max{0};
};
