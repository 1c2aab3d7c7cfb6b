#pragma once

#include "plot/PlotSeries.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <cmath>
#include <cstdlib>

// Pixel checks of a plot's picture: where a series' colour is, and where none is.
namespace PlotPixels {
inline bool near(QRgb pixel, const QColor &colour)
{
    return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
               std::abs(qBlue(pixel) - colour.blue()) <=
           60;
}

// Whether a pixel of the colour lies within `reach` pixels of the point.
inline bool colourNear(const QImage &image, QPointF point, const QColor &colour, int reach = 2)
{
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p(int(std::lround(point.x())) + dx, int(std::lround(point.y())) + dy);
            if (image.rect().contains(p) && near(image.pixel(p), colour))
                return true;
        }
    }
    return false;
}

// Whether column x of the plot area holds the series' colour anywhere.
inline bool colourInColumn(const QImage &image, const QRectF &area, int x,
                           PlotSeries::Series series)
{
    for (int y = int(area.top()) + 2; y < int(area.bottom()) - 1; ++y) {
        if (near(image.pixel(x, y), PlotSeries::colour(series)))
            return true;
    }
    return false;
}
} // namespace PlotPixels
