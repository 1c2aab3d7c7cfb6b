// The display-capture reply helpers: the pixels taken from a frame of any length, their
// bitmap bytes, the progress for any received-byte count, and the pixel data read back from a
// capture file of any bytes.
//
// Control (8 bytes): flags (bit 0: repeat the bytes to about a whole capture; bit 1: read them
// back as a file, after the capture file's header, repeated to about a file's length), length
// offset (signed), received count (5), spare.
#include "FuzzInput.h"

#include "monitor/DisplayCapture.h"

namespace {
// Each 3-3-2 level spread over 0..255 with its lowest step above black.
void checkConversion(QByteArrayView pixels)
{
    const QByteArray bitmap = bitmapPixelData(pixels);
    FUZZ_CHECK(bitmap.size() == 3 * pixels.size());
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        const std::uint8_t p = byteAt(pixels, i);
        FUZZ_CHECK(byteAt(bitmap, 3 * i) == 64 * (p & 0x03) + 63);
        FUZZ_CHECK(byteAt(bitmap, 3 * i + 1) == 32 * ((p >> 2) & 0x07) + 31);
        FUZZ_CHECK(byteAt(bitmap, 3 * i + 2) == 32 * (p >> 5) + 31);
    }
}

// Each pixel is converted alone: both ends of a long run show it.
void checkPixels(QByteArrayView pixels)
{
    if (pixels.size() <= 512) {
        checkConversion(pixels);
        return;
    }
    checkConversion(pixels.first(256));
    checkConversion(pixels.last(256));
}

void checkProgress(qint32 count)
{
    const int progress = captureProgress(count);
    FUZZ_CHECK(progress >= 0 && progress <= 100);
    FUZZ_CHECK((progress == 100) == (count >= DisplayCapture::ReplyLength));
    if (count > 0 && count < DisplayCapture::ReplyLength)
        FUZZ_CHECK(progress == qint64(count) * 100 / DisplayCapture::ReplyLength);
    if (count < INT32_MAX)
        FUZZ_CHECK(progress <= captureProgress(count + 1));
}

// Only a whole file that starts with the header written gives pixel data: the rest of it.
void checkFileRows(QByteArrayView file)
{
    const QByteArrayView rows = captureFileRows(file);
    const QByteArray header = bitmapFileHeader();
    const bool whole = file.size() == DisplayCapture::FileLength && file.startsWith(header);
    FUZZ_CHECK(rows.isEmpty() != whole);
    if (whole)
        FUZZ_CHECK(rows.data() == file.data() + header.size() &&
                   rows.size() == 3 * DisplayCapture::PixelCount);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 8);
    const std::uint8_t flags = in.byte();
    const auto lengthOffset = static_cast<std::int8_t>(in.byte());
    const qint32 count = in.index<qint32>(DisplayCapture::ReplyLength);
    QByteArrayView bytes = in.rest();

    QByteArray whole;
    if ((flags & 1) && !bytes.isEmpty()) {
        whole = bytes.toByteArray().repeated(DisplayCapture::ReplyLength / bytes.size() + 2);
        whole.truncate(DisplayCapture::ReplyLength + lengthOffset);
        bytes = whole;
    }

    const QByteArrayView pixels = capturePixels(bytes);
    if (bytes.size() < 11 + DisplayCapture::PixelCount) {
        FUZZ_CHECK(pixels.isEmpty());
        checkPixels(bytes);
    } else {
        FUZZ_CHECK(pixels.size() == DisplayCapture::PixelCount);
        FUZZ_CHECK(pixels.data() == bytes.data() + 11);
        checkPixels(pixels);
    }

    checkProgress(count);
    checkProgress(qint32(bytes.size()));

    checkFileRows(bytes);
    if ((flags & 2) && !in.rest().isEmpty()) {
        const qsizetype length = 3 * DisplayCapture::PixelCount + lengthOffset;
        QByteArray file = bitmapFileHeader();
        file += in.rest().toByteArray().repeated(length / in.rest().size() + 1).left(length);
        checkFileRows(file);
    }
    return 0;
}
