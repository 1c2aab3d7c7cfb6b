/*
 * Draws one span of a live trend from its buckets. The constructor fixes the frame, its time range
 * and its two value ranges from the history as it stands then; paint hands that frame the title
 * and a callback that draws a series from the same buckets. The history is held by reference, so
 * it must outlive the plot, and a plot is built anew once samples are added, or frame and buckets
 * no longer match.
 */
#include "plot/TrendPlot.h"

#include "plot/SeriesLine.h"

#include <QDateTime>
#include <QPainter>

namespace {
QString trendSpanText(TrendHistory::Span span)
{
    switch (span) {
    case TrendHistory::TenMinutes:
        return QStringLiteral("last 10 min");
    case TrendHistory::OneHour:
        return QStringLiteral("last 1 h");
    case TrendHistory::EightHours:
        return QStringLiteral("last 8 h");
    case TrendHistory::All:
    case TrendHistory::SpanCount:
        break;
    }
    return QStringLiteral("all");
}
} // namespace

TrendPlot::TrendPlot(const TrendHistory &history, TrendHistory::Span span, QSize size, int station)
    : m_history(history), m_span(span), m_station(station), m_frame(frameFor(history, span, size))
{}

PlotFrame TrendPlot::frameFor(const TrendHistory &history, TrendHistory::Span span, QSize size)
{
    // Entry 0 gathers the temperature series, entry 1 the others, so that each kind has its own
    // scale.
    PlotFrame::Range ranges[2];
    const qint64 from = history.shownFromMs(span);
    for (int i = 0; i < history.bucketsHeld(span); ++i) {
        const TrendHistory::Bucket &bucket = history.bucket(span, i);
        // A bucket that began before the span but ends inside it counts whole: with from at 1000,
        // one of 950 to 1010 is taken. The test matches the one in paintSeries, so the ranges
        // cover what is drawn.
        if (bucket.samples == 0 || bucket.lastMs < from)
            continue;
        for (int s = 0; s < PlotSeries::SeriesCount; ++s) {
            const TrendHistory::SeriesBucket &series = bucket.series[std::size_t(s)];
            if (series.count == 0)
                continue;
            PlotFrame::Range &range = ranges[isTemperature(Series(s)) ? 0 : 1];
            // The lowest and highest bound the first and last values too.
            range.take(series.low);
            range.take(series.high);
        }
    }
    return PlotFrame(size, from, history.latestMs(), ranges[0], ranges[1]);
}

QString TrendPlot::title() const
{
    // Without samples latestMs is 0, which would print as a date in 1970.
    if (m_history.isEmpty())
        return QStringLiteral("Station %1: no readings yet").arg(m_station);
    return QStringLiteral("Station %1, %2 to %3 UTC")
        .arg(m_station)
        .arg(trendSpanText(m_span), QDateTime::fromMSecsSinceEpoch(m_history.latestMs(), Qt::UTC)
                                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TrendPlot::paint(QPainter &painter, PlotBackdrop *backdrop) const
{
    m_frame.paint(
        painter, title(), [&](Series series) { paintSeries(painter, series); }, backdrop);
}

void TrendPlot::paintSeries(QPainter &painter, Series series) const
{
    SeriesLine line(painter, series);
    const qint64 from = m_history.shownFromMs(m_span);
    const int held = m_history.bucketsHeld(m_span);
    for (int i = 0; i < held; ++i) {
        const TrendHistory::Bucket &bucket = m_history.bucket(m_span, i);
        const TrendHistory::SeriesBucket &values = bucket.series[std::size_t(series)];
        if (values.count == 0 || bucket.lastMs < from)
            continue;
        if (!values.joinedBefore)
            line.breakLine();
        // The times of the lowest and highest are not kept, so both stand halfway between the
        // bucket's first and last sample.
        const double middle = xAt((bucket.firstMs + bucket.lastMs) / 2);
        const QPointF first(xAt(bucket.firstMs), yAt(series, values.first));
        const QPointF low(middle, yAt(series, values.low));
        const QPointF high(middle, yAt(series, values.high));
        const QPointF last(xAt(bucket.lastMs), yAt(series, values.last));
        // Where in a bucket a gap lies is not kept: its values stand as one stroke, not joined
        // to the bucket before it, and its last goes on to the next.
        if (values.broken)
            line.breakLine();
        // One or two values are the first and last themselves, so the low and high would add
        // nothing.
        if (values.count > 2) {
            line.addBucket(first, low, high, last);
            continue;
        }
        line.add(first);
        if (values.count > 1)
            line.add(last);
    }
}
