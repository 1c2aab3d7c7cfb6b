/*
 * Requests a screen capture, measures its progress and converts the reply to a 24-bit bitmap.
 * capturePixels() cuts out the pixel bytes, bitmapPixelData() expands them to blue, green and red,
 * and bitmapFileHeader() supplies what precedes them. captureFileRows() reads such a file back,
 * accepting it only if length and header match.
 */
#include "monitor/DisplayCapture.h"

#include "link/Frame.h"

QByteArray buildRcsRequest(int stationId)
{
    return buildRequestFrame(stationId, "RCS");
}

int captureProgress(qint32 receivedCount)
{
    if (receivedCount <= 0)
        return 0;
    if (receivedCount >= DisplayCapture::ReplyLength)
        return 100;
    // Widened to 64 bits so that the product cannot overflow; rounding down keeps 100 for a full
    // count.
    return static_cast<int>(qint64(receivedCount) * 100 / DisplayCapture::ReplyLength);
}

QByteArrayView capturePixels(QByteArrayView frame)
{
    if (frame.size() < DisplayCapture::PixelOffset + DisplayCapture::PixelCount)
        return {};
    // A view into the frame's own bytes, so the frame must outlive it.
    return frame.sliced(DisplayCapture::PixelOffset, DisplayCapture::PixelCount);
}

QByteArray bitmapFileHeader()
{
    QByteArray header(DisplayCapture::FileHeaderLength, '\0');
    for (const BitmapHeaderField &field : BitmapHeaderFields) {
        // Lowest byte first: 0x1234 in two bytes is stored as 34 12.
        for (int i = 0; i < field.size; ++i)
            header[field.offset + i] = static_cast<char>((field.value >> (8 * i)) & 0xFF);
    }
    return header;
}

namespace {
// The three file bytes of every pixel byte, worked out once: a capture converts 76800 pixels.
constexpr std::array<PixelColour, 256> PixelColours = [] {
    std::array<PixelColour, 256> colours{};
    for (int p = 0; p < 256; ++p)
        colours[std::size_t(p)] = pixelColour(static_cast<quint8>(p));
    return colours;
}();
} // namespace

QByteArray bitmapPixelData(QByteArrayView pixels)
{
    // May start uninitialised, since the loop writes three bytes for every pixel.
    QByteArray data(3 * pixels.size(), Qt::Uninitialized);
    char *out = data.data();
    for (const char p : pixels) {
        const PixelColour &c = PixelColours[static_cast<quint8>(p)];
        *out++ = static_cast<char>(c.blue);
        *out++ = static_cast<char>(c.green);
        *out++ = static_cast<char>(c.red);
    }
    return data;
}

QByteArrayView captureFileRows(QByteArrayView file)
{
    if (file.size() != DisplayCapture::FileLength)
        return {};
    if (file.first(DisplayCapture::FileHeaderLength) != QByteArrayView(bitmapFileHeader()))
        return {};
    return file.sliced(DisplayCapture::FileHeaderLength);
}
