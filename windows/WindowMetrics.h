#pragma once

#include <QRect>

class QWidget;

// Sizes given in twips (1/1440 inch) in the screen's logical pixels.
int twipsToPixelsX(const QWidget *widget, int twips);
int twipsToPixelsY(const QWidget *widget, int twips);

// The part of the screen a window of `widget`'s may take: the available geometry of the screen
// it is on, less room for the window frame.
QRect screenGeometryFor(const QWidget *widget);

// Puts `page`, sized already, in a scroll area that fills `window`, and gives the window the
// page's size, or as much of it as the screen has room for: then the page scrolls inside the
// window rather than being cut off by the screen's edge.
void placeScrollingPage(QWidget *window, QWidget *page);
