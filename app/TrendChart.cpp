#include "app/TrendChart.h"

#include <QPainter>

TrendChart::TrendChart(const TrendHistory &history, int station, QWidget *parent)
    : QWidget(parent), m_history(history), m_station(station)
{
    setObjectName(QStringLiteral("picTrend"));
    // The picture says nothing a reader can take in; the value fields beside it say the latest
    // readings.
    setAccessibleName(QStringLiteral("Trend chart"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrendChart::setSpan(TrendHistory::Span span)
{
    m_span = span;
    update();
}

void TrendChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    plot().paint(painter, &m_backdrop);
}
