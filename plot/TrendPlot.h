#pragma once

#include "plot/PlotFrame.h"
#include "plot/PlotSeries.h"
#include "plot/TrendHistory.h"

#include <QSize>
#include <QString>

class QPainter;

// The picture of a live trend over one of its spans: the run plot's frame and curves, drawn
// from the history's buckets, the latest sample at the right edge. As in the run plot, no
// line crosses a gap.
class TrendPlot : public PlotSeries
{
public:
    TrendPlot(const TrendHistory &history, TrendHistory::Span span, QSize size, int station);

    // With a backdrop, what does not move from one redraw to the next is taken from it.
    void paint(QPainter &painter, PlotBackdrop *backdrop = nullptr) const;
    QString title() const;
    QRectF plotArea() const { return m_frame.plotArea(); }
    double xAt(qint64 msecsSinceEpoch) const { return m_frame.xAt(msecsSinceEpoch); }
    double yAt(Series series, double value) const { return m_frame.yAt(series, value); }

private:
    static PlotFrame frameFor(const TrendHistory &history, TrendHistory::Span span, QSize size);
    void paintSeries(QPainter &painter, Series series) const;

    const TrendHistory &m_history;
    TrendHistory::Span m_span;
    int m_station;
    PlotFrame m_frame;
};
