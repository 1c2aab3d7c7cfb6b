#pragma once

#include "logging/RunRecord.h"

#include <QColor>
#include <QString>

#include <optional>

// The four curves every plot of a run draws, each in the same colour and under the same name:
// temperature present and set value on the °C axis, humidity present and set value on the %RH
// axis.
class PlotSeries
{
public:
    enum Series { TempPv, TempSv, HumiPv, HumiSv, SeriesCount };

    static QColor colour(Series series);
    // In pixels. H.SV is drawn first and wider, so that where it meets T.SV (25 °C and 50 %RH
    // fall on one height) it still shows as an edge on either side.
    static double lineWidth(Series series) { return series == HumiSv ? 4 : 2; }
    static QString seriesName(Series series);
    static bool isTemperature(Series series) { return series == TempPv || series == TempSv; }
    // The sample's reading of that series; empty where it has none.
    static std::optional<double> value(const RunSample &sample, Series series);
};
