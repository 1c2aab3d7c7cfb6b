#include "plot/RunPlot.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr double MarginLeft = 78;
constexpr double MarginRight = 78;
constexpr double MarginTop = 72;
constexpr double MarginBottom = 58;
// Rows further apart than this many of the run's usual intervals leave a gap.
constexpr double PauseIntervals = 2.5;
// Time ticks, in seconds: the first that keeps the labels apart is used.
constexpr std::array<qint64, 23> TimeSteps{
    1,    2,    5,     10,    15,    30,    60,     120,    300,    600,     900,    1800,
    3600, 7200, 10800, 21600, 43200, 86400, 172800, 345600, 604800, 1209600, 2419200};
constexpr double MinTickSpacing = 110;

bool isTemperature(RunPlot::Series series)
{
    return series == RunPlot::TempPv || series == RunPlot::TempSv;
}

QDateTime utc(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QString spanText(qint64 msecs)
{
    const qint64 seconds = msecs / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    if (seconds < 86400)
        return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
    return QStringLiteral("%1 d %2 h").arg(seconds / 86400).arg(seconds % 86400 / 3600);
}

QFont plotFont(double pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(pixels));
    font.setBold(bold);
    return font;
}

QString tickText(double value, double step)
{
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    return QString::number(value, 'f', decimals);
}
} // namespace

RunPlot::RunPlot(const RunRecord &record, QSize size) : m_record(record), m_size(size)
{
    m_area = QRectF(MarginLeft, MarginTop, std::max(1.0, size.width() - MarginLeft - MarginRight),
                    std::max(1.0, size.height() - MarginTop - MarginBottom));
    if (!record.samples.empty()) {
        m_first = record.samples.front().msecsSinceEpoch;
        m_last = record.samples.back().msecsSinceEpoch;
    }
    std::vector<qint64> steps;
    for (std::size_t i = 1; i < record.samples.size(); ++i) {
        const qint64 step =
            record.samples[i].msecsSinceEpoch - record.samples[i - 1].msecsSinceEpoch;
        if (step > 0)
            steps.push_back(step);
    }
    if (!steps.empty()) {
        std::nth_element(steps.begin(), steps.begin() + qsizetype(steps.size() / 2), steps.end());
        m_pauseMs = qint64(PauseIntervals * double(steps[steps.size() / 2]));
    }
    double lows[2] = {INFINITY, INFINITY};
    double highs[2] = {-INFINITY, -INFINITY};
    for (const RunSample &sample : record.samples) {
        for (int s = 0; s < SeriesCount; ++s) {
            const auto series = Series(s);
            if (const std::optional<double> value = RunPlot::value(sample, series)) {
                const int axis = isTemperature(series) ? 0 : 1;
                lows[axis] = std::min(lows[axis], *value);
                highs[axis] = std::max(highs[axis], *value);
            }
        }
    }
    m_temp = valueAxis(lows[0], highs[0]);
    m_humi = valueAxis(lows[1], highs[1]);
}

QColor RunPlot::colour(Series series)
{
    switch (series) {
    case TempPv:
        return QColor(214, 39, 40);
    case TempSv:
        return QColor(255, 150, 20);
    case HumiPv:
        return QColor(31, 100, 200);
    case HumiSv:
        return QColor(30, 190, 200);
    case SeriesCount:
        break;
    }
    return Qt::black;
}

QString RunPlot::seriesName(Series series)
{
    switch (series) {
    case TempPv:
        return QStringLiteral("T.PV °C");
    case TempSv:
        return QStringLiteral("T.SV °C");
    case HumiPv:
        return QStringLiteral("H.PV %RH");
    case HumiSv:
        return QStringLiteral("H.SV %RH");
    case SeriesCount:
        break;
    }
    return {};
}

std::optional<double> RunPlot::value(const RunSample &sample, Series series)
{
    switch (series) {
    case TempPv:
        return sample.tempPv;
    case TempSv:
        return sample.tempSv;
    case HumiPv:
        return sample.humiPv;
    case HumiSv:
        return sample.humiSv;
    case SeriesCount:
        break;
    }
    return std::nullopt;
}

RunPlot::Axis RunPlot::valueAxis(double low, double high)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return {0, 100, 20};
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

QString RunPlot::title() const
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QStringLiteral("Station %1: %2 to %3 UTC (%4)")
        .arg(m_record.station)
        .arg(utc(m_first).toString(format), utc(m_last).toString(format),
             spanText(m_last - m_first));
}

double RunPlot::xAt(qint64 msecsSinceEpoch) const
{
    if (m_last == m_first)
        return m_area.center().x();
    return m_area.left() +
           m_area.width() * double(msecsSinceEpoch - m_first) / double(m_last - m_first);
}

double RunPlot::yAt(Series series, double value) const
{
    const Axis &axis = isTemperature(series) ? m_temp : m_humi;
    return m_area.bottom() - m_area.height() * (value - axis.low) / (axis.high - axis.low);
}

bool RunPlot::joined(std::size_t i) const
{
    if (i + 1 >= m_record.samples.size())
        return false;
    return m_record.samples[i + 1].msecsSinceEpoch - m_record.samples[i].msecsSinceEpoch <=
           m_pauseMs;
}

void RunPlot::paint(QPainter &painter) const
{
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(m_size)), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    painter.setPen(Qt::black);
    painter.setFont(plotFont(16, true));
    painter.drawText(QRectF(0, 6, m_size.width(), 26), Qt::AlignCenter, title());
    paintLegend(painter);

    paintTimeAxis(painter);
    paintValueAxis(painter, m_temp, true, QStringLiteral("Temperature (°C)"));
    paintValueAxis(painter, m_humi, false, QStringLiteral("Humidity (%RH)"));

    painter.save();
    painter.setClipRect(m_area.adjusted(-1, -1, 1, 1));
    // Set values under present values.
    for (const Series series : {HumiSv, TempSv, HumiPv, TempPv})
        paintSeries(painter, series);
    painter.restore();

    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_area);
}

void RunPlot::paintLegend(QPainter &painter) const
{
    painter.setFont(plotFont(13));
    const QFontMetricsF metrics(painter.font());
    constexpr double Swatch = 26;
    constexpr double Gap = 8;
    constexpr double Spacing = 28;
    double width = 0;
    for (int s = 0; s < SeriesCount; ++s)
        width += Swatch + Gap + metrics.horizontalAdvance(seriesName(Series(s))) + Spacing;
    width -= Spacing;
    double x = (m_size.width() - width) / 2;
    const double y = 46;
    for (const Series series : {TempPv, TempSv, HumiPv, HumiSv}) {
        painter.setPen(QPen(colour(series), 3));
        painter.drawLine(QPointF(x, y), QPointF(x + Swatch, y));
        x += Swatch + Gap;
        painter.setPen(Qt::black);
        const QString name = seriesName(series);
        painter.drawText(QRectF(x, y - 10, metrics.horizontalAdvance(name) + 2, 20),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        x += metrics.horizontalAdvance(name) + Spacing;
    }
}

qint64 RunPlot::timeStepMs() const
{
    const qint64 span = std::max<qint64>(m_last - m_first, 1);
    const double maxTicks = std::max(2.0, m_area.width() / MinTickSpacing);
    for (const qint64 seconds : TimeSteps) {
        if (double(span) / double(seconds * 1000) <= maxTicks)
            return seconds * 1000;
    }
    return TimeSteps.back() * 1000;
}

void RunPlot::paintTimeAxis(QPainter &painter) const
{
    const qint64 stepMs = timeStepMs();
    const QString format = stepMs < 60000      ? QStringLiteral("HH:mm:ss")
                           : stepMs < 86400000 ? QStringLiteral("HH:mm")
                                               : QStringLiteral("yyyy-MM-dd");
    painter.setFont(plotFont(12));
    QString lastDate;
    // Ticks at whole multiples of the step in UTC: whole minutes, hours, midnights.
    for (qint64 tick = (m_first + stepMs - 1) / stepMs * stepMs; tick <= m_last; tick += stepMs) {
        const double x = xAt(tick);
        painter.setPen(QPen(QColor(225, 225, 225), 1));
        painter.drawLine(QPointF(x, m_area.top()), QPointF(x, m_area.bottom()));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(QPointF(x, m_area.bottom()), QPointF(x, m_area.bottom() + 5));
        QString label = utc(tick).toString(format);
        const QString date = utc(tick).toString(QStringLiteral("yyyy-MM-dd"));
        if (stepMs < 86400000 && date != lastDate)
            label += u'\n' + date;
        lastDate = date;
        painter.drawText(QRectF(x - 60, m_area.bottom() + 7, 120, 34),
                         Qt::AlignHCenter | Qt::AlignTop, label);
    }
    painter.drawText(QRectF(m_area.left(), m_size.height() - 18, m_area.width(), 16),
                     Qt::AlignCenter, QStringLiteral("Time (UTC)"));
}

void RunPlot::paintValueAxis(QPainter &painter, const Axis &axis, bool left,
                             const QString &caption) const
{
    painter.setFont(plotFont(12));
    const Series series = left ? TempPv : HumiPv;
    const int count = int(std::lround((axis.high - axis.low) / axis.step));
    for (int i = 0; i <= count; ++i) {
        const double value = axis.low + i * axis.step;
        const double y = yAt(series, value);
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
                         tickText(value, axis.step));
    }
    painter.save();
    const double x = left ? 14 : m_size.width() - 14;
    painter.translate(x, m_area.center().y());
    painter.rotate(left ? -90 : 90);
    painter.drawText(QRectF(-m_area.height() / 2, -9, m_area.height(), 18), Qt::AlignCenter,
                     caption);
    painter.restore();
}

void RunPlot::paintSeries(QPainter &painter, Series series) const
{
    const QColor ink = colour(series);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(ink);
    QPolygonF line;
    // A long run has many samples to a pixel column: each column keeps its first, lowest,
    // highest and last point, which draw the same line as all of them.
    struct Column
    {
        int x = 0;
        int count = 0;
        QPointF first, last, low, high;
    } column;
    const auto closeColumn = [&] {
        if (column.count == 0)
            return;
        line.append(column.first);
        if (column.count > 2) {
            const bool lowFirst = column.low.x() <= column.high.x();
            line.append(lowFirst ? column.low : column.high);
            line.append(lowFirst ? column.high : column.low);
        }
        if (column.count > 1)
            line.append(column.last);
        column.count = 0;
    };
    const auto flush = [&] {
        closeColumn();
        if (line.size() == 1)
            painter.drawEllipse(line.front(), 1.5, 1.5);
        else if (line.size() > 1)
            painter.drawPolyline(line);
        line.clear();
    };
    const std::vector<RunSample> &samples = m_record.samples;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::optional<double> value = RunPlot::value(samples[i], series);
        if (!value) {
            flush();
            continue;
        }
        const QPointF point(xAt(samples[i].msecsSinceEpoch), yAt(series, *value));
        const int x = int(std::floor(point.x()));
        if (column.count > 0 && x != column.x)
            closeColumn();
        if (column.count == 0) {
            column = {x, 0, point, point, point, point};
        } else {
            column.last = point;
            if (point.y() > column.low.y())
                column.low = point;
            if (point.y() < column.high.y())
                column.high = point;
        }
        ++column.count;
        if (!joined(i))
            flush();
    }
    flush();
}

bool RunPlot::write(const QString &path, QString *error) const
{
    // Written whole under another name and then renamed, so that a viewer that reloads the
    // picture while the log runs never sees half of one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(m_size);
        svg.setViewBox(QRect(QPoint(0, 0), m_size));
        svg.setTitle(title());
        QPainter painter(&svg);
        paint(painter);
    } else if (suffix == QLatin1String("png")) {
        QImage image(m_size, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            paint(painter);
        }
        if (!image.save(&file, "PNG")) {
            *error = QStringLiteral("%1: the picture could not be written").arg(path);
            return false;
        }
    } else {
        *error = QStringLiteral("%1: a plot is a .png or a .svg file").arg(path);
        return false;
    }
    if (!file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
