#include "textdata/TextField.h"

#include <algorithm>

std::optional<TextField> TextField::fromBytes(QByteArrayView bytes)
{
    if (bytes.size() != Size)
        return std::nullopt;
    TextField field;
    std::copy(bytes.begin(), bytes.end(), field.m_bytes.begin());
    return field;
}

std::optional<TextField> TextField::at(QByteArrayView block, qsizetype offset)
{
    if (offset < 0 || block.size() - offset < Size)
        return std::nullopt;
    return fromBytes(block.sliced(offset, Size));
}

EncodedText encodeTextField(QStringView text, int codePage)
{
    const QByteArray bytes = AnsiText::encode(text, codePage);
    EncodedText encoded;
    encoded.byteCount = bytes.size();
    encoded.fitsCodePage = AnsiText::canEncode(text, codePage);
    if (!encoded.fitsCodePage || bytes.size() > TextField::Size)
        return encoded;
    QByteArray padded = bytes;
    padded.append(TextField::Size - bytes.size(), '\0');
    encoded.field = TextField::fromBytes(padded);
    return encoded;
}

QString decodeTextField(const TextField &field, int codePage)
{
    return AnsiText::decode(field.bytes(), codePage);
}

QString textForDisplay(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() == 0)
            continue;
        // Other control bytes stay in sight on the one line of a field or a cell: a line
        // break as "↵", anything else as the mark of a byte that is no character.
        if (c == u'\n' || c == u'\r')
            shown += QChar(0x21B5);
        else if (c.unicode() < 0x20)
            shown += QChar(0xFFFD);
        else
            shown += c;
    }
    return shown;
}
