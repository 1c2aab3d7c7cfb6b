/*
 * Builds capture replies from pixel bytes and cuts them into the chunks a reader would receive.
 */
#include "CaptureFrames.h"

#include "link/Frame.h"
#include "monitor/DisplayCapture.h"

namespace CaptureFrames {

QByteArray frame(const QByteArray &pixels)
{
    return QByteArray("\x02"
                      "001RCS,OK,") +
           pixels + QByteArray("\x03\r\n");
}

QByteArray framingLookalikePixels()
{
    QByteArray pixels(DisplayCapture::PixelCount, '\0');
    // Index 64 starts the second run with STX, 65 holds 1 + 5 = 6, and 127 ends it with LF.
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        const qsizetype inRun = i % 64;
        pixels[i] = inRun == 0    ? Frame::STX
                    : inRun == 63 ? Frame::LF
                                  : char((i / 64 + inRun * 5) % 256);
    }
    // Set after the loop, which leaves 5, 10 and 15 here.
    pixels[1] = char(224);
    pixels[2] = char(28);
    pixels[3] = char(3);
    return pixels;
}

QByteArrayList chunks(const QByteArray &frame, qsizetype size)
{
    QByteArrayList out{frame.left(DisplayCapture::PixelOffset)};
    // The size must be positive, or the loop never ends; the last chunk may be shorter.
    for (qsizetype at = DisplayCapture::PixelOffset; at < frame.size(); at += size)
        out << frame.mid(at, size);
    return out;
}

} // namespace CaptureFrames
