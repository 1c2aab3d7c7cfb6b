#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <optional>
#include <span>

namespace Frame {
inline constexpr char STX = 2;
inline constexpr char ETX = 3;
inline constexpr char CR = 13;
inline constexpr char LF = 10;
// STX, station, command, then ETX CR LF.
inline constexpr qsizetype HeaderLength = 11;
inline constexpr qsizetype TrailerLength = 3;
} // namespace Frame

// A numeric field of `width` digit characters, most significant first. Digit i is the quotient
// of the value (reduced modulo the place above it, except for the first) by its place value;
// each byte is the first character of that quotient's decimal text, so a quotient of 10 or more
// gives its first digit and a negative one the minus sign. A width outside 1 to
// MaxDigitFieldWidth gives an empty field.
inline constexpr int MaxDigitFieldWidth = 19;
QByteArray digitField(qint64 value, int width);

// STX, the station as three digits, the three command letters, each field preceded by ",",
// then ETX CR LF.
QByteArray buildRequestFrame(int stationId, QByteArrayView command,
                             std::span<const QByteArrayView> fields);
QByteArray buildRequestFrame(int stationId, QByteArrayView command,
                             std::initializer_list<QByteArrayView> fields = {});

// Bytes 11 to n - 4 of a reply of n bytes; empty for 14 bytes or fewer.
QByteArray responsePayload(QByteArrayView frame);

// The word at `offset`, high byte first; nothing when the reply is too short to hold it.
std::optional<quint16> dataWordAt(QByteArrayView bytes, qsizetype offset);

// The command letters echoed at bytes 4 to 6, or fewer when the reply is shorter.
QByteArrayView commandEcho(QByteArrayView frame);

// `length` characters from `offset` read as a number by the entry rule and rounded half to
// even; nothing when the reply is too short to hold them.
std::optional<qint32> numberFieldAt(QByteArrayView bytes, qsizetype offset, qsizetype length);

// A received-byte count after `bytes` more: it stops at the largest count instead of
// overflowing when a line never stops talking.
qint32 countedBytes(qint32 count, qint64 bytes);
