#include "runparams/RunParamFrames.h"

#include "link/Frame.h"

namespace {
constexpr qsizetype RegisterEchoOffset = 11;
constexpr qsizetype RegisterFieldWidth = 4;
constexpr qsizetype FirstWordOffset = 16;
constexpr int WrpAllWordCount = 16;
} // namespace

QByteArray buildRrpRequest(int stationId, int registerNumber)
{
    return buildRequestFrame(stationId, "RRP", {digitField(registerNumber, RegisterFieldWidth)});
}

int rrpReplyLength(int registerNumber, int registerCount)
{
    return registerNumber != AllRunParams ? 21 : 2 * registerCount + 19;
}

int wrpWordCount(int registerNumber)
{
    return registerNumber != AllRunParams ? 1 : WrpAllWordCount;
}

QByteArray buildWrpRequest(int stationId, int registerNumber, std::span<const quint16> words)
{
    Q_ASSERT(std::ssize(words) == wrpWordCount(registerNumber));
    QByteArray data;
    data.reserve(2 * std::ssize(words));
    for (quint16 word : words) {
        data.append(static_cast<char>(word >> 8));
        data.append(static_cast<char>(word & 0xFF));
    }
    return buildRequestFrame(stationId, "WRP",
                             {digitField(registerNumber, RegisterFieldWidth), data});
}

std::optional<qint32> rrpRegisterEcho(QByteArrayView reply)
{
    return numberFieldAt(reply, RegisterEchoOffset, RegisterFieldWidth);
}

std::optional<quint16> rrpWordAt(QByteArrayView reply, int i)
{
    return dataWordAt(reply, FirstWordOffset + 2 * qsizetype(i));
}

bool isRrpReply(QByteArrayView reply)
{
    return commandEcho(reply) == QByteArrayView("RRP");
}
