/*
 * Lays out and paints a chart with two value axes and a UTC time axis, around curves that the
 * caller draws. The constructor settles the plot area, the time scale and the rounded axes, and
 * the painting methods only read them. paint() lays down the backdrop first, either directly or
 * through a PlotBackdrop, which calls paintBackdrop() again when sameBackdrop() finds a
 * difference. The title, time axis, clipped curves and border follow. Fonts, pens and render hints
 * carry over from one step to the next on the same painter, so the order of calls matters.
 */
#include "plot/PlotFrame.h"

#include "plot/PlotBackdrop.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {
// Room for the text around the plot area: title and legend above, time labels and their caption
// below, value labels and turned captions at the sides. The text is placed by fixed distances that
// fit these margins, so change them together.
constexpr double MarginLeft = 78;
constexpr double MarginRight = 78;
constexpr double MarginTop = 72;
constexpr double MarginBottom = 58;
// Time ticks, in seconds: the first that keeps the labels apart is used.
constexpr std::array<qint64, 23> TimeSteps{
    1,    2,    5,     10,    15,    30,    60,     120,    300,    600,     900,    1800,
    3600, 7200, 10800, 21600, 43200, 86400, 172800, 345600, 604800, 1209600, 2419200};
constexpr double MinTickSpacing = 110;

QDateTime utcTime(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// Sized in pixels rather than points, so that the text keeps to the fixed margins whatever the
// device's resolution.
QFont frameFont(double pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(pixels));
    font.setBold(bold);
    return font;
}

QString valueTickText(double value, double step)
{
    // Just enough decimals to tell neighbouring ticks apart: step 0.5 gives 1, step 0.05 gives 2.
    // The 1e-9 keeps a logarithm that lands a hair above a whole number, as for 0.1, from adding a
    // decimal.
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    return QString::number(value, 'f', decimals);
}
} // namespace

// A window smaller than its margins still gets an area of 1 by 1, and a single moment gets time
// scale 0 instead of a division by zero. Members are initialised in the order the class declares
// them, so m_area must stand before m_xScale there.
PlotFrame::PlotFrame(QSize size, qint64 first, qint64 last, Range temperature, Range humidity)
    : m_size(size),
      m_area(MarginLeft, MarginTop, std::max(1.0, size.width() - MarginLeft - MarginRight),
             std::max(1.0, size.height() - MarginTop - MarginBottom)),
      m_first(first), m_last(last),
      m_xScale(last == first ? 0 : m_area.width() / double(last - first)),
      m_temp(valueAxis(temperature)), m_humi(valueAxis(humidity))
{}

// Widens a range to whole multiples of a round step. For 20 to 30 the room makes it 19.6 to 30.4,
// a sixth of that is 1.8, the step becomes 2 and the axis runs from 18 to 32.
PlotFrame::Axis PlotFrame::valueAxis(Range range)
{
    double low = range.low;
    double high = range.high;
    if (!std::isfinite(low) || !std::isfinite(high))
        return {0, 100, 20};
    // A flat range would give a step of zero and no logarithm, so 25 to 25 is treated as 24 to 26.
    if (high - low < 1e-9) {
        low -= 1;
        high += 1;
    }
    // A little room, so that no curve runs along the frame.
    const double room = (high - low) * 0.04;
    low -= room;
    high += room;
    // About six steps of 1, 2 or 5 times a power of ten.
    const double rough = (high - low) / 6;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough)
            break;
    }
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

qint64 PlotFrame::timeStepMs() const
{
    const qint64 span = std::max<qint64>(m_last - m_first, 1);
    const double maxTicks = std::max(2.0, m_area.width() / MinTickSpacing);
    for (const qint64 seconds : TimeSteps) {
        if (double(span) / double(seconds * 1000) <= maxTicks)
            return seconds * 1000;
    }
    return TimeSteps.back() * 1000;
}

void PlotFrame::paintBackdrop(QPainter &painter) const
{
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(m_size)), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paintLegend(painter);

    // Upright and level rules need no smoothing, which would cost them more than the curves.
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintValueAxis(painter, m_temp, true, QStringLiteral("Temperature (°C)"));
    paintValueAxis(painter, m_humi, false, QStringLiteral("Humidity (%RH)"));
    // The caption is written in the font that paintValueAxis() left set.
    painter.setPen(QPen(Qt::black, 1));
    painter.drawText(QRectF(m_area.left(), m_size.height() - 18, m_area.width(), 16),
                     Qt::AlignCenter, QStringLiteral("Time (UTC)"));
}

// The time range is left out because the backdrop draws nothing from it, so a trend can move on
// under the same picture. Exact comparison works since the axes are rounded: small changes in the
// readings mostly give identical limits.
bool PlotFrame::sameBackdrop(const PlotFrame &other) const
{
    const auto same = [](const Axis &a, const Axis &b) {
        return a.low == b.low && a.high == b.high && a.step == b.step;
    };
    return m_size == other.m_size && same(m_temp, other.m_temp) && same(m_humi, other.m_humi);
}

void PlotFrame::paint(QPainter &painter, const QString &title,
                      const std::function<void(PlotSeries::Series)> &paintSeries,
                      PlotBackdrop *backdrop) const
{
    if (backdrop)
        backdrop->paint(painter, *this);
    else
        paintBackdrop(painter);
    // What moves with the time shown: the title, the time axis and the curves. The backdrop's
    // rules and text lie apart from them or in the same grey, so that the order does not show.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Pen, font and hints are set afresh: a kept backdrop is painted with another painter, or not
    // at all, and leaves none of them here.
    painter.setPen(Qt::black);
    painter.setFont(frameFont(16, true));
    painter.drawText(QRectF(0, 6, m_size.width(), 26), Qt::AlignCenter, title);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintTimeAxis(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // The clip keeps curves out of the margins, with one pixel over for lines along the edge.
    // restore() lifts it and undoes the pen or brush a curve has set. Later series cover earlier
    // ones, so TempPv ends on top, and the border covers them all.
    painter.save();
    painter.setClipRect(m_area.adjusted(-1, -1, 1, 1));
    for (const PlotSeries::Series series :
         {PlotSeries::HumiSv, PlotSeries::TempSv, PlotSeries::HumiPv, PlotSeries::TempPv})
        paintSeries(series);
    painter.restore();
    paintBorder(painter);
}

void PlotFrame::paintBorder(QPainter &painter) const
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_area);
}

void PlotFrame::paintLegend(QPainter &painter) const
{
    using enum PlotSeries::Series;
    painter.setFont(frameFont(13));
    const QFontMetricsF metrics(painter.font());
    constexpr double Swatch = 26;
    constexpr double Gap = 8;
    constexpr double Spacing = 28;
    // The total width is needed before drawing, to centre the row; the gap after the last entry
    // does not count.
    double width = 0;
    for (int s = 0; s < PlotSeries::SeriesCount; ++s)
        width += Swatch + Gap +
                 metrics.horizontalAdvance(PlotSeries::seriesName(PlotSeries::Series(s))) + Spacing;
    width -= Spacing;
    double x = (m_size.width() - width) / 2;
    const double y = 46;
    for (const PlotSeries::Series series : {TempPv, TempSv, HumiPv, HumiSv}) {
        painter.setPen(QPen(PlotSeries::colour(series), PlotSeries::lineWidth(series) + 1));
        painter.drawLine(QPointF(x, y), QPointF(x + Swatch, y));
        x += Swatch + Gap;
        painter.setPen(Qt::black);
        const QString name = PlotSeries::seriesName(series);
        painter.drawText(QRectF(x, y - 10, metrics.horizontalAdvance(name) + 2, 20),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        x += metrics.horizontalAdvance(name) + Spacing;
    }
}

void PlotFrame::paintTimeAxis(QPainter &painter) const
{
    const qint64 stepMs = timeStepMs();
    const QString format = stepMs < 60000      ? QStringLiteral("HH:mm:ss")
                           : stepMs < 86400000 ? QStringLiteral("HH:mm")
                                               : QStringLiteral("yyyy-MM-dd");
    painter.setFont(frameFont(12));
    QString lastDate;
    // Ticks at whole multiples of the step in UTC: whole minutes, hours, midnights.
    for (qint64 tick = (m_first + stepMs - 1) / stepMs * stepMs; tick <= m_last; tick += stepMs) {
        const double x = xAt(tick);
        painter.setPen(QPen(QColor(225, 225, 225), 1));
        painter.drawLine(QPointF(x, m_area.top()), QPointF(x, m_area.bottom()));
        // The tick from below the bottom rule, which the backdrop has over the frame's edge.
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(QPointF(x, m_area.bottom() + 1), QPointF(x, m_area.bottom() + 5));
        QString label = utcTime(tick).toString(format);
        const QString date = utcTime(tick).toString(QStringLiteral("yyyy-MM-dd"));
        // The date goes under the first label and under each one that begins a new day; steps of a
        // day or more already show it as the label.
        if (stepMs < 86400000 && date != lastDate)
            label += u'\n' + date;
        lastDate = date;
        painter.drawText(QRectF(x - 60, m_area.bottom() + 7, 120, 34),
                         Qt::AlignHCenter | Qt::AlignTop, label);
    }
}

void PlotFrame::paintValueAxis(QPainter &painter, const Axis &axis, bool left,
                               const QString &caption) const
{
    painter.setFont(frameFont(12));
    const PlotSeries::Series series = left ? PlotSeries::TempPv : PlotSeries::HumiPv;
    // Rounded, because a quotient of decimal steps may fall just short of a whole number and lose
    // the last tick. Each value is computed from its index, so errors do not add up.
    const int count = int(std::lround((axis.high - axis.low) / axis.step));
    for (int i = 0; i <= count; ++i) {
        const double value = axis.low + i * axis.step;
        const double y = yAt(series, value);
        // Only the temperature axis draws rules across the area; the humidity axis has a step of
        // its own, whose rules would fall between them.
        if (left) {
            painter.setPen(QPen(QColor(225, 225, 225), 1));
            painter.drawLine(QPointF(m_area.left(), y), QPointF(m_area.right(), y));
        }
        painter.setPen(QPen(Qt::black, 1));
        const double edge = left ? m_area.left() : m_area.right();
        painter.drawLine(QPointF(edge, y), QPointF(left ? edge - 5 : edge + 5, y));
        const QRectF box =
            left ? QRectF(edge - 60, y - 9, 52, 18) : QRectF(edge + 8, y - 9, 52, 18);
        painter.drawText(box, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         valueTickText(value, axis.step));
    }
    painter.save();
    const double x = left ? 14 : m_size.width() - 14;
    // With the origin moved to the middle of the side and the axes turned, the box is centred on
    // it and its width runs along the area's height. The left caption reads upwards, the right one
    // downwards.
    painter.translate(x, m_area.center().y());
    painter.rotate(left ? -90 : 90);
    painter.drawText(QRectF(-m_area.height() / 2, -9, m_area.height(), 18), Qt::AlignCenter,
                     caption);
    painter.restore();
}
