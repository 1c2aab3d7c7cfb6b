#pragma once

#include <QElapsedTimer>
#include <QTimer>

// A window's reply time-out, tmrRecvErr: one-shot, 1000 ms, precise.
class ResponseTimer : public QTimer
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 1000;

    explicit ResponseTimer(QObject *parent = nullptr);

    // Starts the count of silence, as start() does.
    void arm();
    // A byte came: a running count starts afresh. Within a millisecond of its last start it is
    // kept, which a timer counting in milliseconds could not tell apart anyway: read a byte at
    // a time, a reply would otherwise take the timer off the event loop and on again for every
    // byte, its greatest cost.
    void restartOnByte();

private:
    QElapsedTimer m_sinceArmed;
};
