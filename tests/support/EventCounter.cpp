/*
 * Counts events of one type through an event filter installed on the watched object, which as
 * parent also owns the counter.
 */
#include "EventCounter.h"

EventCounter::EventCounter(QObject *watched, QEvent::Type type) : QObject(watched), m_type(type)
{
    watched->installEventFilter(this);
}

bool EventCounter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == m_type)
        ++m_count;
    return false;
}
