#include "link/ResponseTimer.h"

namespace {
constexpr qint64 KeptNs = 1'000'000;
} // namespace

ResponseTimer::ResponseTimer(QObject *parent) : QTimer(parent)
{
    setObjectName(QStringLiteral("tmrRecvErr"));
    setSingleShot(true);
    setInterval(IntervalMs);
    setTimerType(Qt::PreciseTimer);
}

void ResponseTimer::arm()
{
    start();
    m_sinceArmed.start();
}

void ResponseTimer::restartOnByte()
{
    // Started elsewhere with start(): the time since is not known, so it starts afresh.
    if (isActive() && (!m_sinceArmed.isValid() || m_sinceArmed.nsecsElapsed() >= KeptNs))
        arm();
}
