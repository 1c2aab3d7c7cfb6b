#pragma once

#include "logging/RunRecord.h"

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

// The picture of a run: temperature present and set value against a °C axis on the left,
// humidity present and set value against a %RH axis on the right, UTC time along the bottom
// with ticks that fit the run's length, a legend, and the station and time span in the title.
// A line never crosses a gap: a missing value, or a pause in the rows longer than a few of
// the run's intervals.
class RunPlot
{
public:
    enum Series { TempPv, TempSv, HumiPv, HumiSv, SeriesCount };

    RunPlot(const RunRecord &record, QSize size);

    static QColor colour(Series series);
    static QString seriesName(Series series);
    // The sample's reading of that series; empty where it has none.
    static std::optional<double> value(const RunSample &sample, Series series);

    void paint(QPainter &painter) const;
    // A .png or .svg file by the name's suffix; false, with the reason, when it cannot be
    // written.
    bool write(const QString &path, QString *error) const;

    QString title() const;
    // Where the curves are drawn, and where a time or a value lands in it.
    QRectF plotArea() const { return m_area; }
    double xAt(qint64 msecsSinceEpoch) const;
    double yAt(Series series, double value) const;
    // The time between ticks: the shortest of 1 s, 2 s, 5 s ... 1 min ... 1 h ... 1 d ... 4 weeks
    // that keeps the labels apart.
    qint64 timeStepMs() const;
    // Whether consecutive samples i and i + 1 are joined in time (not across a pause).
    bool joined(std::size_t i) const;

private:
    struct Axis
    {
        double low = 0;
        double high = 1;
        double step = 1;
    };

    static Axis valueAxis(double low, double high);
    void paintTimeAxis(QPainter &painter) const;
    void paintValueAxis(QPainter &painter, const Axis &axis, bool left,
                        const QString &caption) const;
    void paintSeries(QPainter &painter, Series series) const;
    void paintLegend(QPainter &painter) const;

    const RunRecord &m_record;
    QSize m_size;
    QRectF m_area;
    qint64 m_first = 0;
    qint64 m_last = 0;
    // Longer pauses between rows than this break the lines.
    qint64 m_pauseMs = 0;
    Axis m_temp;
    Axis m_humi;
};
