/*
 * Paints a plot's backdrop from a kept pixmap, sized in device pixels but drawn in logical ones,
 * and repaints it only when the given frame needs another.
 */
#include "plot/PlotBackdrop.h"

#include <QPainter>

void PlotBackdrop::paint(QPainter &painter, const PlotFrame &frame)
{
    const qreal ratio = painter.device()->devicePixelRatio();
    if (!m_frame || !m_frame->sameBackdrop(frame) || m_picture.devicePixelRatio() != ratio) {
        m_picture = QPixmap(frame.size() * ratio);
        m_picture.setDevicePixelRatio(ratio);
        QPainter backdrop(&m_picture);
        frame.paintBackdrop(backdrop);
        m_frame = frame;
    }
    painter.drawPixmap(0, 0, m_picture);
}
