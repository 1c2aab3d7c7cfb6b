/*
 * Builds the RSD and WSD request frames, addressed by pattern, segment and register in that order.
 */
#include "programdata/SegmentFrames.h"

QByteArray buildRsdRequest(int stationId, int pattern, int segment, int registerNumber)
{
    const int addresses[] = {pattern, segment, registerNumber};
    return buildRegisterRequest(RsdCommand, stationId, addresses);
}

QByteArray buildWsdRequest(int stationId, int pattern, int segment, int registerNumber,
                           std::span<const quint16> words)
{
    // Checked in debug builds only; a caller must pass 29 words for register 0 and one for another
    // register.
    Q_ASSERT(std::ssize(words) == segmentWordCount(registerNumber));
    const int addresses[] = {pattern, segment, registerNumber};
    return buildRegisterRequest(WsdCommand, stationId, addresses, wordBytes(words));
}
