/*
 * Draws a one-line progress bar on standard error. Each new count goes through setDone, which
 * decides whether to redraw; draw builds the text with line and prints it over the old one, and
 * the destructor erases it.
 */
#include "cli/ProgressBar.h"

#include "cli/Console.h"
#include "logging/DurationText.h"

namespace {
constexpr int BarWidth = 24;
constexpr qint64 RedrawMs = 100;
} // namespace

ProgressBar::ProgressBar(const QString &label, qint64 total, bool shown)
    : m_label(label), m_total(total), m_shown(shown)
{
    m_clock.start();
}

ProgressBar::~ProgressBar()
{
    clear();
}

// For 30 of 120 after 2000 ms: 6 of 24 cells filled, 15.0/s, 6 seconds left. A zero total leaves
// the bar empty.
QString ProgressBar::line(const QString &label, qint64 done, qint64 total, qint64 elapsedMs)
{
    const qint64 filled = total > 0 ? qMin<qint64>(BarWidth, done * BarWidth / total) : 0;
    QString text = QStringLiteral("%1 [%2%3] %4/%5")
                       .arg(label, QString(filled, QLatin1Char('#')),
                            QString(BarWidth - filled, QLatin1Char(' ')))
                       .arg(done)
                       .arg(total);
    if (done > 0 && elapsedMs > 0) {
        const double rate = done * 1000.0 / elapsedMs;
        const qint64 left = qMax<qint64>(0, (total - done) * elapsedMs / done / 1000);
        text += QStringLiteral("  %1/s  %2 left").arg(rate, 0, 'f', 1).arg(clockText(left));
    }
    return text;
}

void ProgressBar::setDone(qint64 done)
{
    m_done = done;
    if (!m_shown)
        return;
    const qint64 now = m_clock.elapsed();
    // A count that reaches the total skips the throttle, so the final state is drawn even right
    // after another redraw.
    if (now - m_lastDrawMs < RedrawMs && m_done < m_total)
        return;
    m_lastDrawMs = now;
    draw();
}

void ProgressBar::draw()
{
    // Carriage return, the line, then erase what a longer earlier line left.
    Console::err(QLatin1Char('\r') + line(m_label, m_done, m_total, m_clock.elapsed()) +
                 QStringLiteral("\x1b[K"));
    m_drawn = true;
}

void ProgressBar::clear()
{
    if (m_drawn)
        Console::err(QStringLiteral("\r\x1b[K"));
    m_drawn = false;
}
