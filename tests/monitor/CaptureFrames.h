#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Capture replies for the tests and the benchmark.
namespace CaptureFrames {
// Header, pixels, ETX CR LF.
QByteArray frame(const QByteArray &pixels);
// 76800 pixels in runs of 64 that begin with STX and end with LF, so that chunks cut at the
// runs look like whole frames of their own; the first pixels are 224, 28 and 3.
QByteArray framingLookalikePixels();
// `frame` cut after the header and then every `size` bytes.
QByteArrayList chunks(const QByteArray &frame, qsizetype size);
} // namespace CaptureFrames
