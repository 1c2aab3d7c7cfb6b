/*
 * Builds RPD and WPD requests from an address list, pattern first, register second; a write
 * appends its words.
 */
#include "programdata/PatternFrames.h"

QByteArray buildRpdRequest(int stationId, int pattern, int registerNumber)
{
    const int addresses[] = {pattern, registerNumber};
    return buildRegisterRequest(RpdCommand, stationId, addresses);
}

QByteArray buildWpdRequest(int stationId, int pattern, int registerNumber,
                           std::span<const quint16> words)
{
    // Builds with QT_NO_DEBUG skip this check, so callers must pass one word, or 81 for register
    // 0.
    Q_ASSERT(std::ssize(words) == patternWordCount(registerNumber));
    const int addresses[] = {pattern, registerNumber};
    return buildRegisterRequest(WpdCommand, stationId, addresses, wordBytes(words));
}
