#pragma once

#include <QElapsedTimer>
#include <QString>

// A bar with count, rate and time left, redrawn in place on standard error at most ten times
// a second. It draws only when told to (standard error a terminal, no --quiet), and clears its
// line when done, so results and messages stay clean.
class ProgressBar
{
public:
    ProgressBar(const QString &label, qint64 total, bool shown);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void setDone(qint64 done);
    void advance(qint64 count = 1) { setDone(m_done + count); }
    // The line as drawn after `done` of `total` in `elapsedMs`.
    static QString line(const QString &label, qint64 done, qint64 total, qint64 elapsedMs);

private:
    void draw();
    void clear();

    QString m_label;
    qint64 m_total;
    qint64 m_done = 0;
    bool m_shown;
    bool m_drawn = false;
    QElapsedTimer m_clock;
    qint64 m_lastDrawMs = -1000;
};
