/*
 * Configures the timer without starting it; whoever uses it calls start().
 */
#include "link/ResponseTimer.h"

ResponseTimer::ResponseTimer(QObject *parent) : QTimer(parent)
{
    setObjectName(QStringLiteral("tmrRecvErr"));
    setSingleShot(true);
    setInterval(IntervalMs);
    setTimerType(Qt::PreciseTimer);
}
