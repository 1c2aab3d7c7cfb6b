/*
 * Builds the read and write requests for text registers and recognises and unpacks their replies,
 * with RtdCommand and WtdCommand supplying the frame layout.
 */
#include "textdata/TextDataFrames.h"

#include "link/Frame.h"

QByteArray buildRtdRequest(int stationId, int registerNumber)
{
    const int addresses[] = {registerNumber};
    return buildRegisterRequest(RtdCommand, stationId, addresses);
}

std::optional<QByteArray> buildWtdRequest(int stationId, int registerNumber, const TextField &field)
{
    if (registerNumber < 1)
        return std::nullopt;
    const int addresses[] = {registerNumber};
    return buildRegisterRequest(WtdCommand, stationId, addresses, field.bytes());
}

std::optional<TextField> rtdOneText(QByteArrayView block)
{
    return TextField::at(block, RtdTextOffset);
}

bool isRtdReply(QByteArrayView block)
{
    // Only the three command letters are compared; station and register are not checked here.
    return commandEcho(block) == QByteArrayView(RtdCommand.letters, 3);
}
