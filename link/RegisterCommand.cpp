/*
 * Encodes register requests and decodes their replies from a RegisterCommand description, which
 * supplies the letters and all offsets. Requests go through digitField and buildRequestFrame;
 * replies go through numberFieldAt and dataWordAt, whose bounds checks make a short reply yield
 * nothing. The two parse functions cut off the trailer before reading words.
 */
#include "link/RegisterCommand.h"

#include "link/Frame.h"

namespace {
constexpr int AddressWidth = 4;
}

QByteArray buildRegisterRequest(const RegisterCommand &command, int stationId,
                                std::span<const int> addresses, QByteArrayView data)
{
    Q_ASSERT(std::ssize(addresses) == command.addressCount);
    // The views in fields point into these arrays, so digits must stay alive and unchanged until
    // the frame has been built.
    QList<QByteArray> digits;
    QList<QByteArrayView> fields;
    for (int address : addresses)
        digits << digitField(address, AddressWidth);
    for (const QByteArray &field : std::as_const(digits))
        fields << field;
    if (!data.isEmpty())
        fields << data;
    return buildRequestFrame(stationId, QByteArrayView(command.letters, 3), fields);
}

QByteArray wordBytes(std::span<const quint16> words)
{
    QByteArray bytes;
    bytes.reserve(2 * std::ssize(words));
    for (quint16 word : words) {
        bytes.append(static_cast<char>(word >> 8));
        bytes.append(static_cast<char>(word & 0xFF));
    }
    return bytes;
}

std::optional<qint32> registerEcho(const RegisterCommand &command, QByteArrayView reply)
{
    // With two addresses the register's echo starts at 11 + 5 = 16.
    return numberFieldAt(reply, command.registerEchoOffset(), AddressWidth);
}

std::optional<quint16> replyWord(const RegisterCommand &command, QByteArrayView reply, int j)
{
    // A negative index could still give a valid offset, and address echo bytes would then be read
    // as a word.
    if (j < 0)
        return std::nullopt;
    return dataWordAt(reply, command.dataOffset() + 2 * qsizetype(j));
}

std::optional<RegisterReadReply> parseRegisterReadReply(const RegisterCommand &command,
                                                        QByteArrayView reply, int allCount)
{
    const std::optional<qint32> echo = registerEcho(command, reply);
    if (!echo)
        return std::nullopt;
    RegisterReadReply parsed;
    parsed.registerEcho = *echo;
    parsed.allRegisters = *echo == 0;
    const int expected = parsed.allRegisters ? allCount : 1;
    // The last three bytes are the trailer: in a reply cut short they are no register's.
    const QByteArrayView body =
        reply.first(std::max<qsizetype>(0, reply.size() - Frame::TrailerLength));
    for (int j = 0; j < expected; ++j) {
        const std::optional<quint16> word = replyWord(command, body, j);
        // Words are contiguous, so the first missing one means that no later one arrived either.
        if (!word)
            break;
        parsed.words.append(*word);
    }
    return parsed;
}

std::optional<quint16> parseWriterReadReply(const RegisterCommand &readCommand,
                                            QByteArrayView reply)
{
    if (commandEcho(reply) != QByteArrayView(readCommand.letters, 3))
        return std::nullopt;
    // With one address the word sits at 16 and 17 of a 21-byte reply. At 20 bytes the body shrinks
    // to 17, the word no longer fits, and nothing is returned.
    return replyWord(readCommand,
                     reply.first(std::max<qsizetype>(0, reply.size() - Frame::TrailerLength)), 0);
}
