#pragma once

#include <QTimer>

// A window's reply time-out, tmrRecvErr: one-shot, 1000 ms, precise.
class ResponseTimer : public QTimer
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 1000;

    explicit ResponseTimer(QObject *parent = nullptr);
};
