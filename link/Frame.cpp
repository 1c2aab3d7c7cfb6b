/*
 * Builds request frames and picks single fields out of replies by fixed byte position. Both
 * builder overloads end in the span version, which takes its station field from digitField. The
 * reply readers compare their offsets with the size before touching a byte, so a partial reply
 * gives an empty or absent result rather than a read past the end.
 */
#include "link/Frame.h"

#include "link/NumberText.h"

#include <QString>

#include <limits>

QByteArray digitField(qint64 value, int width)
{
    // Beyond 19 digits the place value would overflow a qint64.
    if (width < 1 || width > MaxDigitFieldWidth)
        return {};
    QByteArray field;
    field.reserve(width);
    qint64 place = 1;
    for (int i = 1; i < width; ++i)
        place *= 10;
    // With value 1234 and width 3 the places are 100, 10 and 1: 12 gives "1", 34 / 10 gives "3", 4
    // gives "4", so the field is "134". The first digit skips the modulo because at width 19 place
    // * 10 would overflow.
    for (int i = 0; i < width; ++i, place /= 10) {
        // C++ division and remainder truncate toward zero, as the field rule does.
        const qint64 reduced = i == 0 ? value : value % (place * 10);
        const QByteArray text = QByteArray::number(reduced / place);
        field.append(text.front());
    }
    return field;
}

QByteArray buildRequestFrame(int stationId, QByteArrayView command,
                             std::initializer_list<QByteArrayView> fields)
{
    return buildRequestFrame(stationId, command, std::span(fields.begin(), fields.size()));
}

QByteArray buildRequestFrame(int stationId, QByteArrayView command,
                             std::span<const QByteArrayView> fields)
{
    QByteArray frame;
    frame.append(Frame::STX);
    frame.append(digitField(stationId, 3));
    frame.append(command);
    for (QByteArrayView field : fields) {
        frame.append(',');
        frame.append(field);
    }
    frame.append(Frame::ETX);
    frame.append(Frame::CR);
    frame.append(Frame::LF);
    return frame;
}

QByteArray responsePayload(QByteArrayView frame)
{
    const qsizetype length = frame.size() - Frame::HeaderLength - Frame::TrailerLength;
    if (length <= 0)
        return {};
    return frame.sliced(Frame::HeaderLength, length).toByteArray();
}

std::optional<quint16> dataWordAt(QByteArrayView bytes, qsizetype offset)
{
    // Compared without adding to the offset, which may be anything up to the type's maximum.
    if (offset < 0 || offset > bytes.size() - 2)
        return std::nullopt;
    // Plain char may be signed, so both bytes go through quint8 first: 0x01 0x90 gives 256 + 144 =
    // 400.
    const auto high = static_cast<quint8>(bytes[offset]);
    const auto low = static_cast<quint8>(bytes[offset + 1]);
    return static_cast<quint16>(256 * high + low);
}

QByteArrayView commandEcho(QByteArrayView frame)
{
    if (frame.size() <= 4)
        return {};
    return frame.sliced(4, std::min<qsizetype>(3, frame.size() - 4));
}

std::optional<qint32> numberFieldAt(QByteArrayView bytes, qsizetype offset, qsizetype length)
{
    // Subtracting from the size, once the offset is known to fit, avoids an overflowing offset +
    // length.
    if (offset < 0 || length < 0 || offset > bytes.size() || length > bytes.size() - offset)
        return std::nullopt;
    return roundToInt32(readNumber(QString::fromLatin1(bytes.sliced(offset, length))));
}

qint32 countedBytes(qint32 count, qint64 bytes)
{
    // Widened before adding, so the sum can pass the 32-bit limit and be compared with it.
    const qint64 sum = qint64(count) + bytes;
    return sum > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max()
                                                    : static_cast<qint32>(sum);
}
