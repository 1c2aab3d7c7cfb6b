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
    const QRectF frame(whole);
    // Drawn in bands of a few rows: the raster engine hands a translucent fill of more than
    // about a hundred rows (of the screen's pixels, twice as many at 200 %) to a pool of
    // threads, which it would start on first use, in the middle of the first paint.
    constexpr int Band = 16;
    for (int top = whole.top(); top <= whole.bottom(); top += Band) {
        painter->save();
        painter->setClipRect(QRect(whole.left(), top, whole.width(), Band), Qt::IntersectClip);
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The picture's first column and row are clear; its line runs along the pixels
        // inside them and along the last column and row, its shade one pixel further in.
        painter->setPen(Qt::NoPen);
        painter->setBrush(Inside);
        painter->drawRect(frame.adjusted(3, 3, -2, -2));
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(InnerShade, 1));
        painter->drawRoundedRect(frame.adjusted(2.5, 2.5, -1.5, -1.5), 1, 1);
        painter->setPen(QPen(Line, 1));
        painter->drawRoundedRect(frame.adjusted(1.5, 1.5, -0.5, -0.5), 1.3, 1.3);
        painter->restore();
    }
}

void GroupFrameStyle::installOverFusion()
{
    const QString name = QApplication::style()->name();
    if (name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    QApplication::setStyle(new GroupFrameStyle(QStyleFactory::create(name)));
}
