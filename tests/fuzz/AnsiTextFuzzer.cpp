// The ANSI code-page codec on any bytes and any text, in every code page the program can
// meet and in pages it cannot.
//
// Control (6 bytes): page choice, mode, any page (4).
#include "FuzzInput.h"

#include "link/AnsiText.h"

#include <QString>

namespace {
constexpr int Pages[] = {874,  932,  936,  949,  950,  1250, 1251, 1252,
                         1253, 1254, 1255, 1256, 1257, 1258, 0,    -1};
// Pages that decode byte by byte without composing characters.
bool isSingleByte(int page)
{
    return page == 874 || (page >= 1250 && page <= 1257 && page != 1255);
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0; });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 6);
    const std::uint8_t choice = in.byte();
    const std::uint8_t mode = in.byte();
    const auto anyPage = in.integral<int>();
    const int page = choice < 240 ? Pages[choice % std::size(Pages)] : anyPage;
    const QByteArrayView bytes = in.rest();
    const bool known =
        std::find(std::begin(Pages), std::end(Pages) - 2, page) != std::end(Pages) - 2;

    if (mode & 1) {
        // Text to bytes: any UTF-16, lone surrogates included.
        const QStringView text(reinterpret_cast<const QChar *>(bytes.data()), bytes.size() / 2);
        const QByteArray encoded = AnsiText::encode(text, page);
        if (known &&
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; }))
            FUZZ_CHECK(encoded == text.toLatin1());
        return 0;
    }

    const QString decoded = AnsiText::decode(bytes, page);
    if (!known)
        return 0;
    // Every byte is converted, zero bytes included, and nothing is trimmed.
    if (isAscii(bytes))
        FUZZ_CHECK(decoded == QString::fromLatin1(bytes));
    if (isSingleByte(page))
        FUZZ_CHECK(decoded.size() == bytes.size());
    // Text that came from the wire goes back to bytes that read as the same text.
    if (!decoded.contains(QChar(0xFFFD)))
        FUZZ_CHECK(AnsiText::decode(AnsiText::encode(decoded, page), page) == decoded);
    return 0;
}
