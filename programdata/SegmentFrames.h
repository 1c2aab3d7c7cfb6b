#pragma once

#include "link/RegisterCommand.h"
#include "programdata/SegmentRegisters.h"

#include <QByteArray>

#include <span>

// Both address a pattern, one of its segments, then one of the segment's registers.
inline constexpr RegisterCommand RsdCommand = {"RSD", 3};
inline constexpr RegisterCommand WsdCommand = {"WSD", 3};

// Words an RSD reply or a WSD request carries: one for a single register, 29 for register 0.
constexpr int segmentWordCount(int registerNumber)
{
    return registerNumber != AllRegisters ? 1 : SegmentRegisterCount;
}

// 31 bytes for one register, 87 for the whole segment.
constexpr int rsdReplyLength(int registerNumber)
{
    return RsdCommand.replyLength(2 * segmentWordCount(registerNumber));
}

// A WSD acknowledgement is always this long.
inline constexpr int WsdReplyLength = WsdCommand.writeAckLength();

// The reply layout the segment windows read: register echo at bytes 21 to 24, words from 26.
static_assert(RsdCommand.registerEchoOffset() == 21 && RsdCommand.dataOffset() == 26);
static_assert(rsdReplyLength(1) == 31 && rsdReplyLength(AllRegisters) == 87);
static_assert(WsdReplyLength == 28);

// "RSD" for one register of `segment` of `pattern`, or all of them with register 0: 25 bytes.
QByteArray buildRsdRequest(int stationId, int pattern, int segment, int registerNumber);

// "WSD" with `words` (segmentWordCount of them), each high byte first: 28 bytes for one
// register, 84 for the whole segment.
QByteArray buildWsdRequest(int stationId, int pattern, int segment, int registerNumber,
                           std::span<const quint16> words);
