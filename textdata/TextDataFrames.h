#pragma once

#include "link/RegisterCommand.h"
#include "textdata/TextField.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

inline constexpr RegisterCommand RtdCommand = {"RTD", 1};
inline constexpr RegisterCommand WtdCommand = {"WTD", 1};

// Where a text starts in an RTD reply, after the register echo.
inline constexpr qsizetype RtdTextOffset = RtdCommand.dataOffset();
static_assert(RtdTextOffset == 16);
// The reply to a one-text read.
inline constexpr int RtdOneReplyLength = RtdCommand.replyLength(TextField::Size);
static_assert(RtdOneReplyLength == 48);
// The acknowledgement of a write.
inline constexpr int WtdReplyLength = WtdCommand.writeAckLength();
static_assert(WtdReplyLength == 18);

// "RTD" for one text, or for every text with register 0: 15 bytes.
QByteArray buildRtdRequest(int stationId, int registerNumber);

// "WTD" with the field's 29 bytes: 45 bytes. Only single registers are written, so register 0
// (every text) or below builds nothing.
std::optional<QByteArray> buildWtdRequest(int stationId, int registerNumber,
                                          const TextField &field);

// The text of a one-text reply, bytes 16 to 44 of the block read. Nothing when the block is
// shorter than that, as happens when a chunk of an all-text reply is taken for it.
std::optional<TextField> rtdOneText(QByteArrayView block);

// Whether the block echoes "RTD", which tells a read reply from the WTD acknowledgement.
bool isRtdReply(QByteArrayView block);
