#include "runparams/RunParamFrames.h"

#include "link/Frame.h"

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
    return RrpCommand.replyLength(2 * (registerNumber != AllRunParams ? 1 : registerCount));
}

int wrpWordCount(int registerNumber)
{
    return registerNumber != AllRunParams ? 1 : WrpAllWordCount;
}

QByteArray buildWrpRequest(int stationId, int registerNumber, std::span<const quint16> words)
{
    Q_ASSERT(std::ssize(words) == wrpWordCount(registerNumber));
    const int addresses[] = {registerNumber};
    return buildRegisterRequest(WrpCommand, stationId, addresses, wordBytes(words));
}

std::optional<qint32> rrpRegisterEcho(QByteArrayView reply)
{
    return registerEcho(RrpCommand, reply);
}

std::optional<quint16> rrpWordAt(QByteArrayView reply, int i)
{
    return replyWord(RrpCommand, reply, i);
}

bool isRrpReply(QByteArrayView reply)
{
    return commandEcho(reply) == QByteArrayView("RRP");
}
