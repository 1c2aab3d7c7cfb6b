#pragma once

#include "logging/RunRecord.h"
#include "plot/PlotFrame.h"
#include "plot/PlotSeries.h"

#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// The picture of a run: temperature present and set value against a °C axis on the left,
// humidity present and set value against a %RH axis on the right, UTC time along the bottom
// with ticks that fit the run's length, a legend, and the station and time span in the title.
// A line never crosses a gap: a missing value, or a pause in the rows longer than a few of
// the run's intervals.
class RunPlot : public PlotSeries
{
public:
    RunPlot(const RunRecord &record, QSize size);

    void paint(QPainter &painter) const;
    // A .png or .svg file by the name's suffix; false, with the reason, when it cannot be
    // written.
    bool write(const QString &path, QString *error) const;

    QString title() const;
    // Where the curves are drawn, and where a time or a value lands in it.
    QRectF plotArea() const { return m_frame.plotArea(); }
    double xAt(qint64 msecsSinceEpoch) const { return m_frame.xAt(msecsSinceEpoch); }
    double yAt(Series series, double value) const { return m_frame.yAt(series, value); }
    qint64 timeStepMs() const { return m_frame.timeStepMs(); }
    // Whether consecutive samples i and i + 1 are joined in time (not across a pause).
    bool joined(std::size_t i) const;

private:
    static PlotFrame frameFor(const RunRecord &record, QSize size);
    static qint64 pauseFor(const RunRecord &record);
    void paintSeries(QPainter &painter, Series series) const;

    const RunRecord &m_record;
    PlotFrame m_frame;
    // Longer pauses between rows than this break the lines.
    qint64 m_pauseMs;
};
