#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringView>

// Text on the wire is in the PC's ANSI code page, which may be a double-byte one. On Windows
// that is the system's ANSI code page; elsewhere it is the Windows ANSI code page of the user's
// locale.
class AnsiText
{
public:
    // The Windows ANSI code page a locale uses (949 for Korean, 1252 for Western languages...).
    static int codePageFor(const QLocale &locale);
    // The code page in use on this PC.
    static int codePage();

    // Every byte is converted, zero bytes included; nothing is trimmed. A byte that does not
    // decode becomes U+FFFD. Without `page`, this PC's code page, asked for only when the text
    // is not plain ASCII.
    static QString decode(QByteArrayView bytes);
    static QString decode(QByteArrayView bytes, int page);
    // A character the code page cannot hold becomes "?".
    static QByteArray encode(QStringView text);
    static QByteArray encode(QStringView text, int page);
    // Whether encode() keeps every character: none would become "?" or a look-alike.
    static bool canEncode(QStringView text);
    static bool canEncode(QStringView text, int page);

private:
    // The conversions proper, for text that is not plain ASCII.
    static QString decodeWith(QByteArrayView bytes, int page);
    static QByteArray encodeWith(QStringView text, int page);
    static bool canEncodeWith(QStringView text, int page);
};
