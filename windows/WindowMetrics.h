#pragma once

class QWidget;

// Sizes given in twips (1/1440 inch) in the screen's logical pixels.
int twipsToPixelsX(const QWidget *widget, int twips);
int twipsToPixelsY(const QWidget *widget, int twips);
