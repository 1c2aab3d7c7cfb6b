#pragma once

#include "link/Frame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <span>

// The register number that addresses every register of a command at once, whichever the
// command.
inline constexpr int AllRegisters = 0;

// One register command of the PC Link set, described once: its three letters and how many
// four-digit address fields its request carries (register; pattern and register; pattern,
// segment and register). The last address is always the register, AllRegisters meaning all
// of them.
//
// Request: STX, station, letters, ",address" for each field, then ",data" when words or text
// go with it, then ETX CR LF. Reply: the header, the address echoes at 11 + 5i (four digits
// and one byte each), then the words or text, then ETX CR LF.
struct RegisterCommand
{
    const char *letters;
    int addressCount;

    // Where the echo of address i (from 0) starts in a reply.
    static constexpr qsizetype addressEchoOffset(int i)
    {
        return Frame::HeaderLength + 5 * qsizetype(i);
    }
    // Where the register's echo starts.
    constexpr qsizetype registerEchoOffset() const { return addressEchoOffset(addressCount - 1); }
    // Where the first word, or the text, starts.
    constexpr qsizetype dataOffset() const { return addressEchoOffset(addressCount); }
    // A read reply carrying `dataBytes` bytes of words or text.
    constexpr int replyLength(int dataBytes) const
    {
        return static_cast<int>(dataOffset() + Frame::TrailerLength) + dataBytes;
    }
    // The acknowledgement of a write of one word is as long as that write's request.
    constexpr int writeAckLength() const
    {
        return static_cast<int>(7 + 5 * addressCount + 1 + 2 + Frame::TrailerLength);
    }
};

// The request for `addresses` (addressCount of them, register last), with `data` after them
// when it is not empty.
QByteArray buildRegisterRequest(const RegisterCommand &command, int stationId,
                                std::span<const int> addresses, QByteArrayView data = {});

// Words high byte first, as a request carries them.
QByteArray wordBytes(std::span<const quint16> words);

// The register echo read as a number and rounded; nothing when the reply stops before it.
std::optional<qint32> registerEcho(const RegisterCommand &command, QByteArrayView reply);

// Word j (from 0) after the address echoes; nothing when the reply stops before it.
std::optional<quint16> replyWord(const RegisterCommand &command, QByteArrayView reply, int j);

// What a reading window takes from a reply: a register echo of 0 means every register, and
// then up to `allCount` words; any other echo means one word. Only the words that arrived are
// listed, so a reply cut short never reads past its end, and the three bytes that end a reply
// are never taken for a word. Nothing when even the echo is missing.
struct RegisterReadReply
{
    qint32 registerEcho = 0;
    bool allRegisters = false;
    QList<quint16> words;
};
std::optional<RegisterReadReply> parseRegisterReadReply(const RegisterCommand &command,
                                                        QByteArrayView reply, int allCount);

// What a writing window takes from a reply: the word of a one-register read when the reply
// echoes `readCommand`'s letters; nothing for the write acknowledgement or anything else.
std::optional<quint16> parseWriterReadReply(const RegisterCommand &readCommand,
                                            QByteArrayView reply);
