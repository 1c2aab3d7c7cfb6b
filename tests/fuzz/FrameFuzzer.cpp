// The frame helpers against the bytes they were given: payload, words and number fields at
// any offset and length, the command echo, and digit fields of any value and width.
//
// Control (40 bytes): word offset (9), field offset (9), field length (9), digit value (8),
// digit width mode (1), digit width (4).
#include "FuzzInput.h"

#include "link/Frame.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

void checkWord(QByteArrayView reply, qsizetype offset)
{
    const std::optional<quint16> word = dataWordAt(reply, offset);
    const bool fits = offset >= 0 && offset <= reply.size() - 2;
    FUZZ_CHECK(word.has_value() == fits);
    if (fits)
        FUZZ_CHECK(*word == 256 * byteAt(reply, offset) + byteAt(reply, offset + 1));
}

void checkNumberField(QByteArrayView reply, qsizetype offset, qsizetype length)
{
    const std::optional<qint32> number = numberFieldAt(reply, offset, length);
    const bool fits =
        offset >= 0 && length >= 0 && offset <= reply.size() && length <= reply.size() - offset;
    FUZZ_CHECK(number.has_value() == fits);
    if (!fits)
        return;
    const QByteArrayView field = reply.sliced(offset, length);
    // Plain digits, as the controller sends them, read as their decimal value.
    if (length <= 9 &&
        std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        qint32 value = 0;
        for (char c : field)
            value = 10 * value + (c - '0');
        FUZZ_CHECK(*number == value);
    }
    // A field that does not begin with a number reads as 0.
    const auto first = std::find_if_not(field.begin(), field.end(), isBlank);
    if (first == field.end() || !(std::isdigit(static_cast<unsigned char>(*first)) ||
                                  *first == '+' || *first == '-' || *first == '.'))
        FUZZ_CHECK(*number == 0);
}

// Digit i is the quotient of the value, reduced modulo the place above it except for the
// first, by its place value, written as the first character of its decimal text.
QByteArray modelDigits(qint64 value, int width)
{
    QByteArray digits;
    for (int i = 0; i < width; ++i) {
        __int128 place = 1;
        for (int k = i + 1; k < width; ++k)
            place *= 10;
        const __int128 reduced = i == 0 ? __int128(value) : __int128(value) % (place * 10);
        const auto quotient = static_cast<long long>(reduced / place);
        digits.append(std::to_string(quotient).front());
    }
    return digits;
}

void checkDigitField(qint64 value, int width)
{
    const QByteArray field = digitField(value, width);
    // A qint64 has at most 19 digits; any other width gives no field.
    if (width < 1 || width > 19) {
        FUZZ_CHECK(field.isEmpty());
        return;
    }
    FUZZ_CHECK(field == modelDigits(value, width));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 40);
    const QByteArrayView reply = in.rest();
    const qsizetype n = reply.size();

    const QByteArray payload = responsePayload(reply);
    if (n <= 14)
        FUZZ_CHECK(payload.isEmpty());
    else
        FUZZ_CHECK(payload == reply.sliced(11, n - 14));

    const QByteArrayView echo = commandEcho(reply);
    FUZZ_CHECK(echo.size() == std::clamp<qsizetype>(n - 4, 0, 3));
    if (!echo.isEmpty())
        FUZZ_CHECK(echo.data() == reply.data() + 4);

    checkWord(reply, in.index(n));
    const qsizetype fieldOffset = in.index(n);
    checkNumberField(reply, fieldOffset, in.index(n));
    // Every offset around the reply, for short replies.
    if (n <= 64) {
        for (qsizetype offset = -2; offset <= n + 1; ++offset) {
            checkWord(reply, offset);
            checkNumberField(reply, offset, 4);
        }
    }

    const auto value = in.integral<qint64>();
    const std::uint8_t widthMode = in.byte();
    const auto anyWidth = in.integral<int>();
    checkDigitField(value, (widthMode & 1) ? anyWidth : widthMode % 24 - 2);
    return 0;
}
