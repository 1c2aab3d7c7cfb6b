#pragma once

#include "plot/PlotBackdrop.h"
#include "plot/TrendHistory.h"
#include "plot/TrendPlot.h"

#include <QWidget>

// The trend's picture in a window: the history over the chosen span, drawn afresh at the
// widget's size whenever a poll adds to it, over a backdrop kept while the size and the value
// axes stay.
class TrendChart : public QWidget
{
    Q_OBJECT
public:
    TrendChart(const TrendHistory &history, int station, QWidget *parent = nullptr);

    void setSpan(TrendHistory::Span span);
    // The picture as it is drawn now, for where a time or a value lands in it.
    TrendPlot plot() const { return TrendPlot(m_history, m_span, size(), m_station); }

    QSize sizeHint() const override { return {720, 400}; }
    QSize minimumSizeHint() const override { return {480, 280}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TrendHistory &m_history;
    int m_station;
    TrendHistory::Span m_span = TrendHistory::TenMinutes;
    PlotBackdrop m_backdrop;
};
