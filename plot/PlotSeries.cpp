/*
 * Looks up a curve's colour, label and reading in a sample from its Series value. Each switch
 * names every enumerator and has no default, so a compiler that warns of unhandled values points
 * at all three when a series is added.
 */
#include "plot/PlotSeries.h"

QColor PlotSeries::colour(Series series)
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

QString PlotSeries::seriesName(Series series)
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

std::optional<double> PlotSeries::value(const RunSample &sample, Series series)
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
    // A count, not a curve, so it ends as an empty reading.
    case SeriesCount:
        break;
    }
    return std::nullopt;
}
