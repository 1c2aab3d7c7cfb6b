#pragma once

#include "link/AnsiText.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The 29 bytes of one text on the wire, in the PC's ANSI code page: a shorter text is followed
// by zero bytes, a text of exactly 29 bytes has no terminating zero, and there is no length.
class TextField
{
public:
    static constexpr qsizetype Size = 29;

    // 29 zero bytes: the empty text.
    TextField() = default;

    // Exactly 29 bytes; nothing for any other length.
    static std::optional<TextField> fromBytes(QByteArrayView bytes);
    // The 29 bytes from `offset` of a received block; nothing when the block stops before
    // their end.
    static std::optional<TextField> at(QByteArrayView block, qsizetype offset);

    QByteArrayView bytes() const { return QByteArrayView(m_bytes.data(), Size); }

    friend bool operator==(const TextField &, const TextField &) = default;

private:
    std::array<char, Size> m_bytes{};
};

// What a text becomes on the wire: its byte count in the code page, and the field when those
// bytes fit and hold every character. A text longer than 29 bytes is refused rather than cut,
// since a cut could split a double-byte character; a text with a character the code page has
// no place for is refused rather than sent with "?" in its place.
struct EncodedText
{
    qsizetype byteCount = 0;
    bool fitsCodePage = true;
    std::optional<TextField> field;
};
EncodedText encodeTextField(QStringView text, int codePage = AnsiText::codePage());

// All 29 bytes converted, zero bytes and spaces included: nothing is trimmed, so a name padded
// with zero bytes comes back with as many U+0000 characters.
QString decodeTextField(const TextField &field, int codePage = AnsiText::codePage());

// A decoded text as it is shown, on one line: without its zero characters, which would
// otherwise be drawn as boxes; a line feed or carriage return as "↵" and any other control
// character as U+FFFD.
QString textForDisplay(QStringView text);
