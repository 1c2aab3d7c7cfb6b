/*
 * Turns a logged run into a picture. The constructor fits the axes to the samples and derives from
 * their usual interval the pause that breaks a line; painting hands the frame a callback that
 * draws one series at a time, and writing sends that same painting to an SVG or PNG file. The
 * record is held by reference and read again at each paint, so it must outlive the plot. Its rows
 * are taken to be in time order: the first and last set the ends of the time axis.
 */
#include "plot/RunPlot.h"

#include "plot/SeriesLine.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>

namespace {
// Rows further apart than this many of the run's usual intervals leave a gap.
constexpr double PauseIntervals = 2.5;

QDateTime utc(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// The two largest units, with the rest cut off rather than rounded: 3725 s gives "1 h 2 min".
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
} // namespace

RunPlot::RunPlot(const RunRecord &record, QSize size)
    : m_record(record), m_frame(frameFor(record, size)), m_pauseMs(pauseFor(record))
{}

PlotFrame RunPlot::frameFor(const RunRecord &record, QSize size)
{
    // Present and set values share a range, 0 for °C and 1 for %RH; one that takes no value stays
    // at INFINITY to -INFINITY.
    PlotFrame::Range ranges[2];
    for (const RunSample &sample : record.samples) {
        for (int s = 0; s < PlotSeries::SeriesCount; ++s) {
            const auto series = Series(s);
            if (const std::optional<double> value = RunPlot::value(sample, series))
                ranges[isTemperature(series) ? 0 : 1].take(*value);
        }
    }
    const qint64 first = record.samples.empty() ? 0 : record.samples.front().msecsSinceEpoch;
    const qint64 last = record.samples.empty() ? 0 : record.samples.back().msecsSinceEpoch;
    return PlotFrame(size, first, last, ranges[0], ranges[1]);
}

// The limit is 2.5 times the median step, which a few long pauses hardly move: steps of 1000,
// 1000, 1000 and 60000 ms give 2500 ms. Without a positive step it is 0, and only rows with no
// time between them join.
qint64 RunPlot::pauseFor(const RunRecord &record)
{
    std::vector<qint64> steps;
    for (std::size_t i = 1; i < record.samples.size(); ++i) {
        const qint64 step =
            record.samples[i].msecsSinceEpoch - record.samples[i - 1].msecsSinceEpoch;
        if (step > 0)
            steps.push_back(step);
    }
    if (steps.empty())
        return 0;
    // Puts just the middle element in its sorted place, which is all the median needs.
    std::nth_element(steps.begin(), steps.begin() + qsizetype(steps.size() / 2), steps.end());
    return qint64(PauseIntervals * double(steps[steps.size() / 2]));
}

QString RunPlot::title() const
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const qint64 first = m_record.samples.empty() ? 0 : m_record.samples.front().msecsSinceEpoch;
    const qint64 last = m_record.samples.empty() ? 0 : m_record.samples.back().msecsSinceEpoch;
    return QStringLiteral("Station %1: %2 to %3 UTC (%4)")
        .arg(m_record.station)
        .arg(utc(first).toString(format), utc(last).toString(format), spanText(last - first));
}

// The last sample joins nothing, so paintSeries also ends its line there.
bool RunPlot::joined(std::size_t i) const
{
    if (i + 1 >= m_record.samples.size())
        return false;
    return m_record.samples[i + 1].msecsSinceEpoch - m_record.samples[i].msecsSinceEpoch <=
           m_pauseMs;
}

void RunPlot::paint(QPainter &painter) const
{
    m_frame.paint(painter, title(), [&](Series series) { paintSeries(painter, series); });
}

void RunPlot::paintSeries(QPainter &painter, Series series) const
{
    SeriesLine line(painter, series);
    const std::vector<RunSample> &samples = m_record.samples;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::optional<double> value = RunPlot::value(samples[i], series);
        // Breaking here keeps the values on either side of a missing one from being connected.
        if (!value) {
            line.breakLine();
            continue;
        }
        line.add(QPointF(xAt(samples[i].msecsSinceEpoch), yAt(series, *value)));
        if (!joined(i))
            line.breakLine();
    }
}

// `error` must not be null; it is set only on failure. Each early return leaves the QSaveFile
// uncommitted, which discards what was written and keeps an existing file at `path` as it was.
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
        svg.setSize(m_frame.size());
        svg.setViewBox(QRect(QPoint(0, 0), m_frame.size()));
        svg.setTitle(title());
        QPainter painter(&svg);
        paint(painter);
    } else if (suffix == QLatin1String("png")) {
        QImage image(m_frame.size(), QImage::Format_RGB32);
        {
            // The inner block ends the painter before the image is saved.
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
    // Write errors met earlier by the QSaveFile also surface here, including those of the SVG
    // branch, which checks none itself.
    if (!file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
