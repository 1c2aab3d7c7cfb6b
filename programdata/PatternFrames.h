#pragma once

#include "link/RegisterCommand.h"
#include "programdata/PatternRegisters.h"

#include <QByteArray>

#include <span>

// Both address a pattern, then one of its registers.
inline constexpr RegisterCommand RpdCommand = {"RPD", 2};
inline constexpr RegisterCommand WpdCommand = {"WPD", 2};

// Words an RPD reply or a WPD request carries: one for a single register, 81 for register 0.
constexpr int patternWordCount(int registerNumber)
{
    return registerNumber != AllRegisters ? 1 : PatternRegisterCount;
}

// 26 bytes for one register, 186 for the whole pattern.
constexpr int rpdReplyLength(int registerNumber)
{
    return RpdCommand.replyLength(2 * patternWordCount(registerNumber));
}

// A WPD acknowledgement is always this long.
inline constexpr int WpdReplyLength = WpdCommand.writeAckLength();

// The reply layout the pattern windows read: register echo at bytes 16 to 19, words from 21.
static_assert(RpdCommand.registerEchoOffset() == 16 && RpdCommand.dataOffset() == 21);
static_assert(rpdReplyLength(1) == 26 && rpdReplyLength(AllRegisters) == 186);
static_assert(WpdReplyLength == 23);

// "RPD" for one register of `pattern`, or all of them with register 0: 20 bytes.
QByteArray buildRpdRequest(int stationId, int pattern, int registerNumber);

// "WPD" with `words` (patternWordCount of them), each high byte first: 23 bytes for one
// register, 183 for the whole pattern.
QByteArray buildWpdRequest(int stationId, int pattern, int registerNumber,
                           std::span<const quint16> words);
