#pragma once

#include <QProxyStyle>

class QStyleOptionViewItem;

// Fusion, with a group box's frame drawn by the painter. Fusion draws that frame from a
// picture, and that is the costliest step of the first window's first paint: the image reader
// looks for its format plugins, and stretching the translucent picture over a tall frame
// starts the raster engine's pool of threads. The frame drawn here looks as the picture does,
// a translucent grey line with rounded corners around a faint shade, one pixel in from the top
// left as the picture has it, and is drawn in bands too short for the pool.
//
// A view's cell that holds one line of text and nothing else, and whose text fits, is drawn
// as Fusion draws it, but with its text laid out once: Fusion lays it out four times over (for
// the cell's parts, for eliding, to draw, and again while drawing), and that is most of a
// grid's repaint. Any other cell is Fusion's.
class GroupFrameStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Takes `fusion`, a Fusion style, as its base.
    explicit GroupFrameStyle(QStyle *fusion);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;

    // Puts this style over the application's when that is Fusion (where no desktop asks for
    // another); any other style is left as it is. Call after the QApplication is made.
    static void installOverFusion();

private:
    // Draws `item` when it is a cell of one line of text that fits; false, having drawn
    // nothing, for any other.
    bool drawOneLineItem(const QStyleOptionViewItem &item, QPainter *painter,
                         const QWidget *widget) const;
};
