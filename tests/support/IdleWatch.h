#pragma once

#include <QElapsedTimer>
#include <QString>

#include <ctime>

// Whether the process waited, rather than polled, over a span: a loop polling a line or a
// timer burns a whole core, a wait next to nothing. The bound, half a core plus a tenth of a
// second for the work the span begins with, leaves room for a sanitizer build on two busy
// cores; how fast the program does its work is for ./bench, not for a test.
class IdleWatch
{
public:
    IdleWatch() { restart(); }

    void restart()
    {
        m_cpuAtStart = std::clock();
        m_wall.start();
    }
    double cpuSeconds() const { return double(std::clock() - m_cpuAtStart) / CLOCKS_PER_SEC; }
    double wallSeconds() const { return m_wall.elapsed() / 1000.0; }
    bool stayedIdle() const { return cpuSeconds() < 0.5 * wallSeconds() + 0.1; }
    QString figures() const
    {
        return QStringLiteral("%1 s of CPU in %2 s").arg(cpuSeconds()).arg(wallSeconds());
    }

private:
    std::clock_t m_cpuAtStart = 0;
    QElapsedTimer m_wall;
};
