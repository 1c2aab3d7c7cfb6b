#include "plot/SeriesLine.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {
// The pixel column of an x; std::floor is a call into the maths library on a baseline x86-64
// build, and a redraw asks this some ten thousand times.
int pixelColumn(double x)
{
    const int column = int(x);
    return x < column ? column - 1 : column;
}
} // namespace

SeriesLine::SeriesLine(QPainter &painter, PlotSeries::Series series)
    : m_painter(painter), m_width(PlotSeries::lineWidth(series))
{
    const QColor ink = PlotSeries::colour(series);
    m_painter.setPen(QPen(ink, m_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter.setBrush(ink);
}

void SeriesLine::add(QPointF point)
{
    take(pixelColumn(point.x()), 1, point, point, point, point);
}

void SeriesLine::addBucket(QPointF first, QPointF low, QPointF high, QPointF last)
{
    const int x = pixelColumn(first.x());
    const int lastX = pixelColumn(last.x());
    if (lastX == x) {
        take(x, 4, first, low, high, last);
        return;
    }
    // Across columns, each point in its own; the lowest and highest as one step where they
    // share one.
    take(x, 1, first, first, first, first);
    const int middleX = pixelColumn(low.x());
    if (pixelColumn(high.x()) == middleX) {
        take(middleX, 2, low, low, high, high);
    } else {
        take(middleX, 1, low, low, low, low);
        take(pixelColumn(high.x()), 1, high, high, high, high);
    }
    take(lastX, 1, last, last, last, last);
}

void SeriesLine::take(int x, int count, QPointF first, QPointF low, QPointF high, QPointF last)
{
    if (m_column.count > 0 && x != m_column.x)
        closeColumn();
    if (m_column.count == 0) {
        m_column = {x, 0, first, last, low, high};
    } else {
        m_column.last = last;
        if (low.y() > m_column.low.y())
            m_column.low = low;
        if (high.y() < m_column.high.y())
            m_column.high = high;
    }
    m_column.count += count;
}

void SeriesLine::stroke(int x, double top, double bottom)
{
    m_stretchStroked = true;
    const int upper = int(std::floor(top - m_width / 2));
    const int lower = int(std::ceil(bottom + m_width / 2));
    const QRect next(x, upper, int(m_width), std::max(1, lower - upper));
    // A level stretch is one rectangle, not one a column, and so are the level ends of two
    // stretches that touch.
    if (!m_strokes.isEmpty() && m_strokes.last().top() == next.top() &&
        m_strokes.last().bottom() == next.bottom() && m_strokes.last().right() + 1 >= x) {
        m_strokes.last().setRight(next.right());
        return;
    }
    m_strokes.append(next);
}

void SeriesLine::closeColumn()
{
    if (m_column.count == 0)
        return;
    const Column column = m_column;
    m_column.count = 0;
    if (m_hasPrevious && column.x - m_previous.x <= 1 &&
        (column.count > 2 || m_previous.count > 2)) {
        // Many values in this column or the one before: one upright stroke takes the step from
        // its last value and this column's range, as a line would a pixel long.
        drawLine();
        const double top = std::min(m_previous.last.y(), column.high.y());
        const double bottom = std::max(m_previous.last.y(), column.low.y());
        stroke(column.x, top, bottom);
    } else {
        if (m_hasPrevious && m_line.isEmpty())
            m_line.append(m_previous.last);
        // The first column of a stretch with many values is its stroke alone; the line goes on
        // from its last value.
        if (m_hasPrevious || column.count <= 2)
            m_line.append(column.first);
        if (column.count > 2)
            stroke(column.x, column.high.y(), column.low.y());
        if (column.count > 1)
            m_line.append(column.last);
    }
    m_previous = column;
    m_hasPrevious = true;
    ++m_columns;
}

void SeriesLine::drawLine()
{
    if (m_line.size() > 1)
        m_painter.drawPolyline(m_line);
    m_line.clear();
}

void SeriesLine::breakLine()
{
    closeColumn();
    if (m_columns == 1 && !m_stretchStroked && m_line.size() == 1)
        m_painter.drawEllipse(m_line.front(), 1.5, 1.5);
    else
        drawLine();
    m_line.clear();
    m_stretchStroked = false;
    m_hasPrevious = false;
    m_columns = 0;
}

void SeriesLine::drawStrokes()
{
    if (m_strokes.isEmpty())
        return;
    // Upright strokes on whole pixels need no smoothing, which would cost them most. All of
    // them in one call: in one colour, their order does not show, and each call's change of
    // pen and smoothing costs the painter a replay of its clip.
    const bool smooth = m_painter.testRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(Qt::NoPen);
    m_painter.drawRects(m_strokes.constData(), int(m_strokes.size()));
    m_painter.setRenderHint(QPainter::Antialiasing, smooth);
}
