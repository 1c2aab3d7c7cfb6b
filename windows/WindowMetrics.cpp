#include "windows/WindowMetrics.h"

#include <QWidget>

#include <cmath>

int twipsToPixelsX(const QWidget *widget, int twips)
{
    return static_cast<int>(std::lround(twips * widget->logicalDpiX() / 1440.0));
}

int twipsToPixelsY(const QWidget *widget, int twips)
{
    return static_cast<int>(std::lround(twips * widget->logicalDpiY() / 1440.0));
}
