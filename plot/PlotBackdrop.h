#pragma once

#include "plot/PlotFrame.h"

#include <QPixmap>

#include <optional>

class QPainter;

// A plot frame's backdrop kept as a picture from one redraw to the next: laying out its labels
// and captions again costs a redraw of a live trend more than all its curves.
class PlotBackdrop
{
public:
    // The frame's backdrop, painted afresh first when its size, its value axes or the device's
    // pixel ratio differ from those the picture was painted for.
    void paint(QPainter &painter, const PlotFrame &frame);

private:
    QPixmap m_picture;
    std::optional<PlotFrame> m_frame;
};
