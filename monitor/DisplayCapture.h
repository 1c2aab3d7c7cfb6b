#pragma once

#include "link/Frame.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>

// The RCS display capture: the controller's 320 x 240 screen, one 3-3-2 colour byte per pixel,
// turned into a 24-bit bottom-up bitmap file.
namespace DisplayCapture {
inline constexpr int Width = 320;
inline constexpr int Height = 240;
inline constexpr qsizetype PixelCount = qsizetype(Width) * Height;
// 11 header bytes, the pixels, ETX CR LF; the capture completes only at exactly this count.
inline constexpr qint32 ReplyLength = Frame::HeaderLength + PixelCount + Frame::TrailerLength;
inline constexpr qsizetype PixelOffset = Frame::HeaderLength;
inline constexpr qsizetype FileHeaderLength = 54;
inline constexpr qsizetype FileLength = FileHeaderLength + 3 * PixelCount;
} // namespace DisplayCapture

// One little-endian field of the bitmap file's header.
struct BitmapHeaderField
{
    qsizetype offset;
    int size;
    quint32 value;
};

inline constexpr std::array<BitmapHeaderField, 16> BitmapHeaderFields{{
    {0, 2, 0x4D42}, // "BM"
    {2, 4, quint32(DisplayCapture::FileLength)},
    {6, 2, 0},
    {8, 2, 0},
    {10, 4, quint32(DisplayCapture::FileHeaderLength)},
    {14, 4, 40}, // size of the information header
    {18, 4, DisplayCapture::Width},
    // Positive: rows are stored bottom row first.
    {22, 4, DisplayCapture::Height},
    {26, 2, 1},  // planes
    {28, 2, 24}, // bits per pixel
    {30, 4, 0},  // no compression
    {34, 4, quint32(3 * DisplayCapture::PixelCount)},
    {38, 4, 2835}, // pixels per metre, 72 dpi
    {42, 4, 2835},
    {46, 4, 0}, // colours used
    {50, 4, 0}, // important colours
}};

struct PixelColour
{
    quint8 blue;
    quint8 green;
    quint8 red;
};

// Red in bits 7 to 5, green in 4 to 2, blue in 1 and 0, each spread over the full range with
// its lowest level above black (0 gives red 31, green 31, blue 63; 255 gives white).
constexpr PixelColour pixelColour(quint8 p)
{
    return {static_cast<quint8>((p & 3) * 64 + 63), static_cast<quint8>(((p & 28) / 4) * 32 + 31),
            static_cast<quint8>((p & 224) + 31)};
}

QByteArray buildRcsRequest(int stationId);

// The progress bar's value after `receivedCount` bytes: whole percent, reaching 100 only with
// the last byte and held there when more arrive.
int captureProgress(qint32 receivedCount);

// The pixel bytes of a complete capture frame, frame bytes 11 to 76810; empty when the frame is
// too short to hold them.
QByteArrayView capturePixels(QByteArrayView frame);

// The 54 header bytes of the capture file.
QByteArray bitmapFileHeader();

// Three bytes per pixel, blue, green, red, in the order the pixels were received.
QByteArray bitmapPixelData(QByteArrayView pixels);

// The pixel data of a capture file as bitmapFileHeader() and bitmapPixelData() make it: three
// bytes per pixel, blue, green, red, bottom row first. Empty for any other bytes, a file cut
// short, longer or with another header included.
QByteArrayView captureFileRows(QByteArrayView file);
