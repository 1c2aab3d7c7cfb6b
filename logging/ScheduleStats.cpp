/*
 * Counts each lateness in a fixed-width step and finds percentiles by summing the steps from the
 * lowest up.
 */
#include "logging/ScheduleStats.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr std::int64_t StepNs = 100'000;
constexpr std::size_t StepCount = 10'000;
} // namespace

ScheduleStats::ScheduleStats() : m_steps(StepCount, 0) {}

void ScheduleStats::add(std::chrono::nanoseconds lateness)
{
    // An early start counts as zero, which also keeps the index from going negative.
    const std::int64_t ns = std::max<std::int64_t>(lateness.count(), 0);
    ++m_steps[std::min<std::size_t>(std::size_t(ns / StepNs), StepCount - 1)];
    ++m_count;
    m_max = std::max(m_max, std::chrono::nanoseconds(ns));
}

double ScheduleStats::percentileMs(double fraction) const
{
    if (m_count == 0)
        return 0;
    const auto rank = std::int64_t(std::ceil(fraction * double(m_count)));
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        seen += m_steps[i];
        // A rank of at least 1 keeps a fraction of 0 from stopping at an empty first step. A
        // single lateness of 0.25 ms falls in step 2, whose upper edge is 0.3 ms, and the cap
        // returns 0.25.
        if (seen >= std::max<std::int64_t>(rank, 1))
            return std::min(double(i + 1) * double(StepNs) / 1e6, maxMs());
    }
    return maxMs();
}

double ScheduleStats::maxMs() const
{
    return double(m_max.count()) / 1e6;
}
