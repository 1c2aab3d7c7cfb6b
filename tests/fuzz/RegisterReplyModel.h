#pragma once

#include "FuzzInput.h"

#include "link/NumberText.h"
#include "link/RegisterCommand.h"

#include <QString>

#include <optional>

// What a register read reply holds, read the slow and obvious way: the register echo is four
// characters at 11 + 5 (addresses - 1) read by the entry rule, words follow the echoes two bytes
// each, and the last three bytes of a reply are never a word. The harnesses compare the
// family readers against it.
inline void checkRegisterRead(const RegisterCommand &command, QByteArrayView reply, int allCount,
                              const std::optional<RegisterReadReply> &parsed)
{
    const qsizetype n = reply.size();
    const qsizetype echoAt = 11 + 5 * qsizetype(command.addressCount - 1);
    FUZZ_CHECK(parsed.has_value() == (n >= echoAt + 4));
    if (!parsed)
        return;
    const QString echoText = QString::fromLatin1(reply.sliced(echoAt, 4));
    const qint32 echo = roundToInt32(readNumber(echoText));
    FUZZ_CHECK(parsed->registerEcho == echo);
    FUZZ_CHECK(parsed->allRegisters == (echo == 0));
    const qsizetype dataAt = echoAt + 5;
    const qsizetype room = std::max<qsizetype>(0, (n - 3 - dataAt) / 2);
    const qsizetype expected = std::min<qsizetype>(echo == 0 ? allCount : 1, room);
    FUZZ_CHECK(parsed->words.size() == std::max<qsizetype>(0, expected));
    for (qsizetype j = 0; j < parsed->words.size(); ++j)
        FUZZ_CHECK(parsed->words[j] ==
                   256 * byteAt(reply, dataAt + 2 * j) + byteAt(reply, dataAt + 2 * j + 1));
}

// A writing window's reader: a word only from a reply echoing the read letters, at the first
// data offset, before the trailer.
inline void checkWriterRead(const RegisterCommand &readCommand, QByteArrayView reply,
                            const std::optional<quint16> &word)
{
    const qsizetype n = reply.size();
    const qsizetype dataAt = 11 + 5 * qsizetype(readCommand.addressCount);
    const bool echoes = n >= 7 && reply.sliced(4, 3) == QByteArrayView(readCommand.letters, 3);
    FUZZ_CHECK(word.has_value() == (echoes && dataAt + 2 + 3 <= n));
    if (word)
        FUZZ_CHECK(*word == 256 * byteAt(reply, dataAt) + byteAt(reply, dataAt + 1));
}

// A request: STX, three station digits, the letters, one ",dddd" per address, ",data" when
// there is data, ETX CR LF.
inline void checkRequestShape(const QByteArray &request, const char *letters, int addresses,
                              qsizetype dataBytes)
{
    const qsizetype expected = 7 + 5 * addresses + (dataBytes > 0 ? 1 + dataBytes : 0) + 3;
    FUZZ_CHECK(request.size() == expected);
    FUZZ_CHECK(request.front() == '\x02');
    FUZZ_CHECK(request.sliced(4, 3) == QByteArrayView(letters, 3));
    for (int i = 0; i < addresses; ++i)
        FUZZ_CHECK(request[7 + 5 * i] == ',');
    FUZZ_CHECK(request.endsWith("\x03\r\n"));
}
