#include "plot/SeriesLine.h"

#include <QPainter>
#include <QPen>

#include <cmath>

SeriesLine::SeriesLine(QPainter &painter, PlotSeries::Series series) : m_painter(painter)
{
    const QColor ink = PlotSeries::colour(series);
    m_painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter.setBrush(ink);
}

void SeriesLine::add(QPointF point)
{
    const int x = int(std::floor(point.x()));
    if (m_count > 0 && x != m_x)
        closeColumn();
    if (m_count == 0) {
        m_x = x;
        m_first = m_last = m_low = m_high = point;
    } else {
        m_last = point;
        if (point.y() > m_low.y())
            m_low = point;
        if (point.y() < m_high.y())
            m_high = point;
    }
    ++m_count;
}

void SeriesLine::closeColumn()
{
    if (m_count == 0)
        return;
    m_line.append(m_first);
    if (m_count > 2) {
        const bool lowFirst = m_low.x() <= m_high.x();
        m_line.append(lowFirst ? m_low : m_high);
        m_line.append(lowFirst ? m_high : m_low);
    }
    if (m_count > 1)
        m_line.append(m_last);
    m_count = 0;
}

void SeriesLine::breakLine()
{
    closeColumn();
    if (m_line.size() == 1)
        m_painter.drawEllipse(m_line.front(), 1.5, 1.5);
    else if (m_line.size() > 1)
        m_painter.drawPolyline(m_line);
    m_line.clear();
}
