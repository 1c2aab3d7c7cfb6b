/*
 * Builds the run-parameter read and write requests and works out their word counts and the read
 * reply's length, with register 0 addressing all registers.
 */
#include "runparams/RunParamFrames.h"

namespace {
constexpr int WrpAllWordCount = 16;
} // namespace

QByteArray buildRrpRequest(int stationId, int registerNumber)
{
    const int addresses[] = {registerNumber};
    return buildRegisterRequest(RrpCommand, stationId, addresses);
}

int rrpReplyLength(int registerNumber, int registerCount)
{
    // Two bytes a word: all 13 registers make a reply of 19 + 26 = 45 bytes, all 16 one of 51.
    return RrpCommand.replyLength(2 * (registerNumber != AllRegisters ? 1 : registerCount));
}

int wrpWordCount(int registerNumber)
{
    return registerNumber != AllRegisters ? 1 : WrpAllWordCount;
}

QByteArray buildWrpRequest(int stationId, int registerNumber, std::span<const quint16> words)
{
    Q_ASSERT(std::ssize(words) == wrpWordCount(registerNumber));
    const int addresses[] = {registerNumber};
    return buildRegisterRequest(WrpCommand, stationId, addresses, wordBytes(words));
}
