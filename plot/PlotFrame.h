#pragma once

#include "plot/PlotSeries.h"

#include <QRectF>
#include <QSize>
#include <QString>

#include <cmath>
#include <functional>

class PlotBackdrop;
class QPainter;

// What every plot of a run draws around its curves: the title, a legend of the four series,
// UTC time along the bottom with ticks that fit the time shown, the °C axis on the left and
// the %RH axis on the right, each fitted to the values shown, and the frame.
class PlotFrame
{
public:
    // The lowest and highest value one axis has to show.
    struct Range
    {
        double low = INFINITY;
        double high = -INFINITY;
        void take(double value)
        {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    };

    PlotFrame(QSize size, qint64 first, qint64 last, Range temperature, Range humidity);

    QSize size() const { return m_size; }
    // Where the curves are drawn, and where a time or a value lands in it.
    QRectF plotArea() const { return m_area; }
    // Here, not in the source file: a redraw asks them for every bucket of every curve.
    double xAt(qint64 msecsSinceEpoch) const
    {
        if (m_last == m_first)
            return m_area.center().x();
        return m_area.left() + m_xScale * double(msecsSinceEpoch - m_first);
    }
    double yAt(PlotSeries::Series series, double value) const
    {
        const Axis &axis = PlotSeries::isTemperature(series) ? m_temp : m_humi;
        return m_area.bottom() - m_area.height() * (value - axis.low) / (axis.high - axis.low);
    }
    // The time between ticks: the shortest of 1 s, 2 s, 5 s ... 1 min ... 1 h ... 1 d ... 4 weeks
    // that keeps the labels apart.
    qint64 timeStepMs() const;

    // The white ground, the title, the legend and the axes, then each curve by `paintSeries`,
    // clipped to the plot area, set values under present values, and the frame last. With a
    // backdrop, the part of it that changes only with the size and the value axes comes from
    // there.
    void paint(QPainter &painter, const QString &title,
               const std::function<void(PlotSeries::Series)> &paintSeries,
               PlotBackdrop *backdrop = nullptr) const;

    // That part: the white ground, the legend, both value axes with their rules, labels and
    // captions, and the time axis' caption.
    void paintBackdrop(QPainter &painter) const;
    bool sameBackdrop(const PlotFrame &other) const;

private:
    void paintBorder(QPainter &painter) const;

    struct Axis
    {
        double low = 0;
        double high = 1;
        double step = 1;
    };

    static Axis valueAxis(Range range);
    void paintTimeAxis(QPainter &painter) const;
    void paintValueAxis(QPainter &painter, const Axis &axis, bool left,
                        const QString &caption) const;
    void paintLegend(QPainter &painter) const;

    QSize m_size;
    QRectF m_area;
    qint64 m_first;
    qint64 m_last;
    // Pixels a millisecond.
    double m_xScale;
    Axis m_temp;
    Axis m_humi;
};
