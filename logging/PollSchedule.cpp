#include "logging/PollSchedule.h"

PollSchedule::PollSchedule(Clock::time_point start, Clock::duration interval)
    : m_start(start), m_interval(interval.count() > 0 ? interval : Clock::duration(1))
{}

PollSchedule::Clock::time_point PollSchedule::takeNext(Clock::time_point now)
{
    std::int64_t slot = m_next;
    if (now > m_start + slot * m_interval) {
        // The first slot at or after now, in whole intervals from the start.
        const auto elapsed = now - m_start;
        std::int64_t due = elapsed / m_interval;
        if (m_start + due * m_interval < now)
            ++due;
        m_skipped += due - slot;
        slot = due;
    }
    m_next = slot + 1;
    return m_start + slot * m_interval;
}
