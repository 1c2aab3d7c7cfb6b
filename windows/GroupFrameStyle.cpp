#include "windows/GroupFrameStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
// Fusion's gap above a group box's frame.
constexpr int GroupBoxTopMargin = 3;
// The picture's colours: its line, the shade just inside the line, and the inside.
const QColor Line(117, 117, 117, 50);
const QColor InnerShade(0, 0, 0, 7);
const QColor Inside(0, 0, 0, 3);
// A frame narrower or lower than two of these is drawn whole; a larger one takes its corners
// from a frame of this size.
constexpr int Small = 10;
// The most rows the raster engine blends translucently in one go on the painting thread.
constexpr int MaxBandRows = 95;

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

// The most rectangles of the painted region that share a row: a clipped fill is blended as
// one run per rectangle and row, and the raster engine counts runs, not rows. A repaint of
// two columns of fields, say, has two in every row it crosses.
int runsPerRow(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine)
        return 1;
    int most = 1;
    int inRow = 0;
    int rowTop = 0;
    // A region's rectangles come row by row, those of one row with the same top.
    for (const QRect &r : engine->systemClip()) {
        inRow = inRow > 0 && r.top() == rowTop ? inRow + 1 : 1;
        rowTop = r.top();
        most = std::max(most, inRow);
    }
    return most;
}

// The rows of a band: the raster engine hands a translucent fill of 96 runs or more (rows of
// the device's pixels, twice as many at 200 %, times the runs per row of a clipped repaint) to
// a pool of threads, which it would start on first use, in the middle of the first paint. Each
// band is one fill, so the bands are as tall as that allows.
int bandRows(const QPainter &painter)
{
    return std::max(1,
                    int(MaxBandRows / runsPerRow(painter) / painter.device()->devicePixelRatio()));
}

// Fills `area` in bands of `band` rows.
void fillInBands(QPainter &painter, const QRect &area, const QColor &color, int band)
{
    for (int top = area.top(); top <= area.bottom(); top += band)
        painter.fillRect(
            QRect(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top)), color);
}

// A small frame drawn once for the device pixel ratio `ratio`, on a clear ground: its corners
// are every box's corners. Drawn once, they cost a copy each rather than four strokes.
const QImage &cornerTile(qreal ratio)
{
    static QImage tile; // painting happens on the GUI thread only
    if (tile.isNull() || tile.devicePixelRatio() != ratio) {
        tile = QImage(QSize(Small, Small) * ratio, QImage::Format_ARGB32_Premultiplied);
        tile.setDevicePixelRatio(ratio);
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing, true);
        drawRounded(p, QRect(0, 0, Small, Small));
    }
    return tile;
}

// Whether a picture drawn for the device's pixel ratio lands on `painter` pixel for pixel: a
// whole ratio, no scale but the ratio's and a shift by whole pixels. Otherwise the corners are
// drawn in place.
bool copiesPixelForPixel(const QPainter &painter)
{
    const qreal ratio = painter.device()->devicePixelRatio();
    const QTransform &t = painter.deviceTransform();
    return ratio == std::round(ratio) && t.type() <= QTransform::TxScale && t.m11() == ratio &&
           t.m22() == ratio && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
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
    if (whole.width() < 2 * Small || whole.height() < 2 * Small) {
        drawRounded(*painter, whole);
        painter->restore();
        return;
    }
    // The sides are straight runs of pixels, filled; only the corners are round, each taken
    // from a small frame that shares the corner.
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
    const int band = bandRows(*painter);
    for (const auto &[x, color] :
         {std::pair{x0 + 1, Line}, {x0 + 2, InnerShade}, {x1 - 1, InnerShade}, {x1, Line}})
        fillInBands(*painter, down.translated(x, 0), color, band);
    fillInBands(*painter, QRect(x0 + 3, down.top(), x1 - 2 - (x0 + 3) + 1, down.height()), Inside,
                band);
    const QRect corners[] = {
        QRect(x0, y0, 4, 4),         // up to the first pixel inside, top left
        QRect(x1 - 2, y0, 3, 4),     // top right
        QRect(x0, y1 - 2, 4, 3),     // bottom left
        QRect(x1 - 2, y1 - 2, 3, 3), // bottom right
    };
    const bool copy = copiesPixelForPixel(*painter);
    for (const QRect &corner : corners) {
        const QPoint anchor(corner.left() == x0 ? x0 : x1 + 1 - Small,
                            corner.top() == y0 ? y0 : y1 + 1 - Small);
        if (copy) {
            const QImage &tile = cornerTile(painter->device()->devicePixelRatio());
            const qreal ratio = tile.devicePixelRatio();
            const QRect from = corner.translated(-anchor);
            painter->drawImage(
                QRectF(corner), tile,
                QRectF(QPointF(from.topLeft()) * ratio, QSizeF(from.size()) * ratio));
            continue;
        }
        painter->save();
        painter->setClipRect(corner, Qt::IntersectClip);
        drawRounded(*painter, QRect(anchor, QSize(Small, Small)));
        painter->restore();
    }
    painter->restore();
}

void GroupFrameStyle::drawControl(ControlElement element, const QStyleOption *option,
                                  QPainter *painter, const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
    if (element == CE_ItemViewItem && item && drawOneLineItem(*item, painter, widget))
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

bool GroupFrameStyle::drawOneLineItem(const QStyleOptionViewItem &item, QPainter *painter,
                                      const QWidget *widget) const
{
    // Without a check box or an icon, and with the whole cell shown as selected, Fusion gives
    // the text the whole cell; below an icon it would not.
    constexpr QStyleOptionViewItem::ViewItemFeatures Others =
        QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
        QStyleOptionViewItem::HasDecoration;
    if (item.text.isEmpty() || (item.features & Others) || (item.state & State_Editing) ||
        !item.showDecorationSelected || item.decorationPosition == QStyleOptionViewItem::Bottom)
        return false;
    const int margin = proxy()->pixelMetric(PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = item.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(item.direction);
    textOption.setAlignment(visualAlignment(item.direction, item.displayAlignment));
    QTextLayout layout(item.text, item.font);
    layout.setTextOption(textOption);
    // The glyphs are kept from the layout for drawing, which otherwise shapes them again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    // A text too long for its cell is elided, and one with a line separator takes two lines:
    // Fusion's.
    if (!oneLine || line.naturalTextWidth() > textRect.width())
        return false;

    painter->save();
    painter->setClipRect(item.rect);
    proxy()->drawPrimitive(PE_PanelItemViewItem, &item, painter, widget);
    QPalette::ColorGroup group = item.state & State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(item.state & State_Active))
        group = QPalette::Inactive;
    painter->setPen(item.palette.color(
        group, item.state & State_Selected ? QPalette::HighlightedText : QPalette::Text));
    // Where Fusion puts it: at the left of the text's room, up or down as aligned; the layout
    // places it across.
    const QRect placed = alignedRect(Qt::LayoutDirectionAuto, item.displayAlignment,
                                     layout.boundingRect().size().toSize(), textRect);
    layout.draw(painter, QPointF(textRect.x(), placed.top()));
    if (item.state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(item);
        focus.rect = proxy()->subElementRect(SE_ItemViewItemFocusRect, &item, widget);
        focus.state |= State_KeyboardFocusChange | State_Item;
        const QPalette::ColorGroup focusGroup =
            item.state & State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = item.palette.color(
            focusGroup, item.state & State_Selected ? QPalette::Highlight : QPalette::Window);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
    return true;
}

void GroupFrameStyle::installOverFusion()
{
    const QString name = QApplication::style()->name();
    if (name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    QApplication::setStyle(new GroupFrameStyle(QStyleFactory::create(name)));
}
