/*
 * Converts a plot request to a helper's argument list and back, checking names and ranges only on
 * the way back.
 */
#include "logging/PlotRequest.h"

#include <QFileInfo>

QStringList PlotRequest::arguments() const
{
    return {log, output, QString::number(station), QString::number(size.width()),
            QString::number(size.height())};
}

std::optional<PlotRequest> PlotRequest::fromArguments(const QStringList &arguments)
{
    // Four arguments are refused because a width needs its height.
    if (arguments.size() != 2 && arguments.size() != 3 && arguments.size() != 5)
        return std::nullopt;
    PlotRequest request{arguments[0], arguments[1]};
    bool ok = !request.log.isEmpty() && isPlotFileName(request.output);
    if (ok && arguments.size() > 2)
        request.station = arguments[2].toInt(&ok);
    if (ok && arguments.size() > 3) {
        bool heightOk = false;
        // toInt overwrites its flag, so the height has its own: with "abc" and "600", a shared
        // flag would end true and hide the bad width.
        request.size = QSize(arguments[3].toInt(&ok), arguments[4].toInt(&heightOk));
        ok = ok && heightOk;
    }
    if (!ok || request.station < 0 || request.station > 999 || !isPlotSize(request.size))
        return std::nullopt;
    return request;
}

bool isPlotFileName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("svg");
}

bool isPlotSize(QSize size)
{
    return size.width() >= 300 && size.height() >= 200 && size.width() <= 8000 &&
           size.height() <= 8000;
}
