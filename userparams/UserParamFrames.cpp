/*
 * Puts the RUP and WUP commands on top of the shared register-frame functions, which do the actual
 * building and parsing; the command, the addresses and the data words are supplied here.
 */
#include "userparams/UserParamFrames.h"

QByteArray buildRupRequest(int stationId, int registerNumber)
{
    const int addresses[] = {registerNumber};
    return buildRegisterRequest(RupCommand, stationId, addresses);
}

int rupReplyLength(int registerNumber, int registerCount)
{
    // Two data bytes per register: 2 for one, 1024 for all 512.
    return RupCommand.replyLength(2 * (registerNumber != AllRegisters ? 1 : registerCount));
}

QByteArray buildWupRequest(int stationId, int registerNumber, quint16 raw)
{
    const int addresses[] = {registerNumber};
    const quint16 words[] = {raw};
    return buildRegisterRequest(WupCommand, stationId, addresses, wordBytes(words));
}

std::optional<RegisterReadReply> parseRupReply(QByteArrayView reply, int registerCount)
{
    return parseRegisterReadReply(RupCommand, reply, registerCount);
}

std::optional<quint16> parseWupWindowReply(QByteArrayView reply)
{
    return parseWriterReadReply(RupCommand, reply);
}
