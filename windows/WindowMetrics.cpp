#include "windows/WindowMetrics.h"

#include <QScreen>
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

QRect screenGeometryFor(const QWidget *widget)
{
    const QScreen *screen = widget->screen();
    if (!screen)
        return {0, 0, 1024, 700};
    // A title bar and borders come on top of the window's own size.
    return screen->availableGeometry().adjusted(0, 0, -16, -48);
}
