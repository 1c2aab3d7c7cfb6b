#pragma once

#include "plot/PlotSeries.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRect>

class QPainter;

// One series' curve, point by point from left to right, drawn in stretches that breakLine()
// ends so that no line crosses a gap; a stretch of one point is a dot. The points of a pixel
// column are kept as its first, lowest, highest and last. Where many values fall in either of
// two columns next to each other, the curve is the second column's upright stroke from the
// last value before it through the column's lowest and highest: the same picture as the line
// through all of them, at the cost of a filled rectangle a column however much the values jump
// (a line up and down every column costs a thousand times more to stroke, and even a line a
// pixel long, smoothed with round ends, costs as much as fifteen rectangles). Elsewhere the
// points are joined by lines. The strokes are drawn when the curve is done.
class SeriesLine
{
public:
    SeriesLine(QPainter &painter, PlotSeries::Series series);
    ~SeriesLine()
    {
        breakLine();
        drawStrokes();
    }
    SeriesLine(const SeriesLine &) = delete;
    SeriesLine &operator=(const SeriesLine &) = delete;

    void add(QPointF point);
    // A sample bucket's first, lowest, highest and last point, in that order of time but for
    // the lowest and highest: in one step where they share a pixel column.
    void addBucket(QPointF first, QPointF low, QPointF high, QPointF last);
    void breakLine();

private:
    struct Column
    {
        int x = 0;
        int count = 0;
        QPointF first, last, low, high;
    };

    // `count` values into column x, their first, lowest, highest and last as given.
    void take(int x, int count, QPointF first, QPointF low, QPointF high, QPointF last);
    void closeColumn();
    void stroke(int x, double top, double bottom);
    void drawLine();
    void drawStrokes();

    QPainter &m_painter;
    double m_width;
    Column m_column;
    // The stretch so far: its last column, the line through the columns far apart, and whether
    // it has upright strokes. Those of all stretches are kept until the curve is done.
    bool m_hasPrevious = false;
    Column m_previous;
    int m_columns = 0;
    QPolygonF m_line;
    bool m_stretchStroked = false;
    QList<QRect> m_strokes;
};
