// The register-command reply readers for each command shape (1, 2 or 3 address fields),
// checked against the reply's bytes at the offsets the layout gives: address echoes of five
// bytes from byte 11, the words after them.
//
// Control (16 bytes): shape, letters choice, all-register count (5), word index (5), spare.
#include "FuzzInput.h"

#include "link/RegisterCommand.h"

#include <algorithm>

namespace {
struct Shape
{
    RegisterCommand command;
    qsizetype registerEchoOffset;
    qsizetype dataOffset;
};
// One read command of each shape as the families use them.
constexpr Shape Shapes[] = {
    {{"RRP", 1}, 11, 16},
    {{"RPD", 2}, 16, 21},
    {{"RSD", 3}, 21, 26},
};

std::optional<quint16> wordFromBytes(QByteArrayView reply, qsizetype offset)
{
    if (offset < 0 || offset + 2 > reply.size())
        return std::nullopt;
    return static_cast<quint16>(256 * byteAt(reply, offset) + byteAt(reply, offset + 1));
}

void checkReplyWord(const Shape &shape, QByteArrayView reply, int j)
{
    const std::optional<quint16> word = replyWord(shape.command, reply, j);
    if (j < 0)
        FUZZ_CHECK(!word);
    else
        FUZZ_CHECK(word == wordFromBytes(reply, shape.dataOffset + 2 * qsizetype(j)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 16);
    const Shape &base = Shapes[in.byte() % 3];
    const std::uint8_t lettersChoice = in.byte();
    const QByteArrayView reply = in.rest();
    const qsizetype n = reply.size();
    const int allCount = in.index<int>(600);
    const int anyIndex = in.index<int>((n - base.dataOffset) / 2 + 2);

    // The letters the reply echoes, so that the writer's test passes as often as it fails.
    char echoed[4] = {'R', 'U', 'P', '\0'};
    if ((lettersChoice & 1) && n >= 7)
        std::copy_n(reply.data() + 4, 3, echoed);
    Shape shape = base;
    if (lettersChoice & 2)
        shape.command.letters = echoed;
    const RegisterCommand &command = shape.command;

    FUZZ_CHECK(command.registerEchoOffset() == shape.registerEchoOffset);
    FUZZ_CHECK(command.dataOffset() == shape.dataOffset);

    // The echo: four digit characters at its offset.
    const std::optional<qint32> echo = registerEcho(command, reply);
    FUZZ_CHECK(echo.has_value() == (n >= shape.registerEchoOffset + 4));
    if (echo) {
        const QByteArrayView digits = reply.sliced(shape.registerEchoOffset, 4);
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            FUZZ_CHECK(*echo == digits.toByteArray().toInt());
    }

    checkReplyWord(shape, reply, anyIndex);
    checkReplyWord(shape, reply, -1);
    checkReplyWord(shape, reply, INT32_MIN);
    checkReplyWord(shape, reply, INT32_MAX);

    const std::optional<RegisterReadReply> read = parseRegisterReadReply(command, reply, allCount);
    FUZZ_CHECK(read.has_value() == echo.has_value());
    if (read) {
        FUZZ_CHECK(read->registerEcho == *echo);
        FUZZ_CHECK(read->allRegisters == (*echo == 0));
        const qsizetype expected = *echo == 0 ? std::max(allCount, 0) : 1;
        // The three bytes that end a reply are never taken for a word.
        const qsizetype arrived = std::max<qsizetype>(0, (n - 3 - shape.dataOffset) / 2);
        FUZZ_CHECK(read->words.size() == std::min(expected, arrived));
        for (qsizetype j = 0; j < read->words.size(); ++j)
            FUZZ_CHECK(read->words[j] == wordFromBytes(reply, shape.dataOffset + 2 * j));
    }

    const std::optional<quint16> written = parseWriterReadReply(command, reply);
    const bool echoesLetters =
        n >= 7 && std::equal(reply.data() + 4, reply.data() + 7, command.letters);
    if (echoesLetters)
        FUZZ_CHECK(written ==
                   wordFromBytes(reply.first(std::max<qsizetype>(0, n - 3)), shape.dataOffset));
    else
        FUZZ_CHECK(!written);
    return 0;
}
