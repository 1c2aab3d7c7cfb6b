#include "windows/WindowMetrics.h"

#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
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

void placeScrollingPage(QWidget *window, QWidget *page)
{
    auto *area = new QScrollArea(window);
    area->setFrameShape(QFrame::NoFrame);
    // Tab goes from control to control; the area scrolls to the one that has the focus.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(false);
    area->setWidget(page);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);

    // Room for a title bar and thin borders only: a tall window that just fits keeps its size.
    const QScreen *onScreen = window->screen();
    const QRect screen = onScreen ? onScreen->availableGeometry().adjusted(0, 0, -8, -30)
                                  : screenGeometryFor(window);
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    QSize size = page->size();
    if (size.height() > screen.height()) {
        size.setHeight(screen.height());
        size.rwidth() += bar;
    }
    if (size.width() > screen.width()) {
        size.setWidth(screen.width());
        size.setHeight(std::min(size.height() + bar, screen.height()));
    }
    window->setFixedSize(size);
}
