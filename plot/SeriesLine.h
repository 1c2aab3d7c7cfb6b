#pragma once

#include "plot/PlotSeries.h"

#include <QPointF>
#include <QPolygonF>

class QPainter;

// One series' curve, point by point from left to right, drawn in stretches that breakLine()
// ends so that no line crosses a gap; a stretch of one point is a dot. Many points to a pixel
// column keep only the column's first, lowest, highest and last, which draw the same line as
// all of them, so a long run costs what its width does.
class SeriesLine
{
public:
    SeriesLine(QPainter &painter, PlotSeries::Series series);
    ~SeriesLine() { breakLine(); }
    SeriesLine(const SeriesLine &) = delete;
    SeriesLine &operator=(const SeriesLine &) = delete;

    void add(QPointF point);
    void breakLine();

private:
    void closeColumn();

    QPainter &m_painter;
    QPolygonF m_line;
    int m_x = 0;
    int m_count = 0;
    QPointF m_first, m_last, m_low, m_high;
};
