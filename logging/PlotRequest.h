#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// One picture of a logged run: which log, which picture file, which station (0: the first in
// the log) and its size. vq742-cli hands it to vq742-plot, the helper that paints it, as the
// helper's command line.
struct PlotRequest
{
    QString log;
    QString output;
    int station = 0;
    QSize size = QSize(1200, 600);

    // LOG OUTPUT STATION WIDTH HEIGHT
    QStringList arguments() const;
    // The helper's command line: LOG OUTPUT [STATION [WIDTH HEIGHT]]; nothing when it is not
    // one a request makes.
    static std::optional<PlotRequest> fromArguments(const QStringList &arguments);
};

// Whether a plot can be written under this name (.png or .svg).
bool isPlotFileName(const QString &path);
// 300 x 200 to 8000 x 8000 pixels.
bool isPlotSize(QSize size);
