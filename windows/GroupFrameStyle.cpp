#include "windows/GroupFrameStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {
// Fusion's gap above a group box's frame.
constexpr int GroupBoxTopMargin = 3;
// The picture's colours: its line, the shade just inside the line, and the inside.
const QColor Line(117, 117, 117, 50);
const QColor InnerShade(0, 0, 0, 7);
const QColor Inside(0, 0, 0, 3);

// The frame in `box` with its corners rounded, as the picture has it: its first column and row
// clear, its line along the pixels inside them and along the last column and row, its shade
// one pixel further in.
void drawRounded(QPainter &painter, const QRect &box)
{
    const QRectF frame(box);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Inside);
    painter.drawRect(frame.adjusted(3, 3, -2, -2));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(InnerShade, 1));
    painter.drawRoundedRect(frame.adjusted(2.5, 2.5, -1.5, -1.5), 1, 1);
    painter.setPen(QPen(Line, 1));
    painter.drawRoundedRect(frame.adjusted(1.5, 1.5, -0.5, -0.5), 1.3, 1.3);
}

// Fills `area` in bands of a few rows: the raster engine hands a translucent fill of more than
// about a hundred rows (of the screen's pixels, twice as many at 200 %) to a pool of threads,
// which it would start on first use, in the middle of the first paint.
void fillInBands(QPainter &painter, const QRect &area, const QColor &color)
{
    constexpr int Band = 16;
    for (int top = area.top(); top <= area.bottom(); top += Band)
        painter.fillRect(
            QRect(area.left(), top, area.width(), std::min(Band, area.bottom() + 1 - top)), color);
}
} // namespace

GroupFrameStyle::GroupFrameStyle(QStyle *fusion) : QProxyStyle(fusion) {}

void GroupFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const
{
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Where Fusion puts the picture: below the title, or just below the top edge for a box
    // with neither title nor check box.
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    const int topMargin = box && !box->isCheckable() && box->title().isEmpty()
                              ? GroupBoxTopMargin
                              : std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                         option->fontMetrics.height()) +
                                    GroupBoxTopMargin;
    const QRect whole = option->rect.adjusted(0, topMargin, 0, 0);
    if (whole.width() < 6 || whole.height() < 6)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    constexpr int Small = 10;
    if (whole.width() < 2 * Small || whole.height() < 2 * Small) {
        drawRounded(*painter, whole);
        painter->restore();
        return;
    }
    // The sides are straight runs of pixels, filled; only the corners are drawn round, each
    // from a small frame that shares the corner, clipped to it.
    const int x0 = whole.left();
    const int x1 = whole.right();
    const int y0 = whole.top();
    const int y1 = whole.bottom();
    const QRect across(x0 + 4, 0, x1 - 3 - (x0 + 4) + 1, 1); // the columns between the corners
    const QRect down(0, y0 + 4, 1, y1 - 3 - (y0 + 4) + 1);   // the rows between the corners
    for (const auto &[y, color] : {std::pair{y0 + 1, Line},
                                   {y0 + 2, InnerShade},
                                   {y0 + 3, Inside},
                                   {y1 - 2, Inside},
                                   {y1 - 1, InnerShade},
                                   {y1, Line}})
        painter->fillRect(across.translated(0, y), color);
    for (const auto &[x, color] :
         {std::pair{x0 + 1, Line}, {x0 + 2, InnerShade}, {x1 - 1, InnerShade}, {x1, Line}})
        fillInBands(*painter, down.translated(x, 0), color);
    fillInBands(*painter, QRect(x0 + 3, down.top(), x1 - 2 - (x0 + 3) + 1, down.height()), Inside);
    const QRect corners[] = {
        QRect(x0, y0, 4, 4),         // up to the first pixel inside, top left
        QRect(x1 - 2, y0, 3, 4),     // top right
        QRect(x0, y1 - 2, 4, 3),     // bottom left
        QRect(x1 - 2, y1 - 2, 3, 3), // bottom right
    };
    for (const QRect &corner : corners) {
        painter->save();
        painter->setClipRect(corner, Qt::IntersectClip);
        const QPoint anchor(corner.left() == x0 ? x0 : x1 + 1 - Small,
                            corner.top() == y0 ? y0 : y1 + 1 - Small);
        drawRounded(*painter, QRect(anchor, QSize(Small, Small)));
        painter->restore();
    }
    painter->restore();
}

void GroupFrameStyle::installOverFusion()
{
    const QString name = QApplication::style()->name();
    if (name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    QApplication::setStyle(new GroupFrameStyle(QStyleFactory::create(name)));
}
