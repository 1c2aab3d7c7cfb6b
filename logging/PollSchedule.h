#pragma once

#include <chrono>
#include <cstdint>

// When each poll starts: on a fixed schedule from the first, start + k x interval, so a long
// run does not drift. A poll that overruns its slot makes the next poll skip the slots already
// past rather than start late or crowd in behind it.
class PollSchedule
{
public:
    using Clock = std::chrono::steady_clock;

    PollSchedule(Clock::time_point start, Clock::duration interval);

    // The planned start of the next poll: the first slot not yet taken that is not already
    // past at `now`. Slots passed over count as skipped.
    Clock::time_point takeNext(Clock::time_point now);
    std::int64_t skipped() const { return m_skipped; }

private:
    Clock::time_point m_start;
    Clock::duration m_interval;
    std::int64_t m_next = 0;
    std::int64_t m_skipped = 0;
};
