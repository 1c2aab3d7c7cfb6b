#pragma once

#include "link/RegisterCommand.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

inline constexpr RegisterCommand RupCommand = {"RUP", 1};
inline constexpr RegisterCommand WupCommand = {"WUP", 1};

// A WUP acknowledgement is always this long.
inline constexpr int WupReplyLength = WupCommand.writeAckLength();
static_assert(WupReplyLength == 18);

// "RUP" for one register, or for all of them with register 0: 15 bytes.
QByteArray buildRupRequest(int stationId, int registerNumber);

// 21 bytes for one register; for all n registers, 19 bytes around their n words (1043 for 512).
int rupReplyLength(int registerNumber, int registerCount);

// "WUP" writing `raw` to one register, high byte first: 18 bytes.
QByteArray buildWupRequest(int stationId, int registerNumber, quint16 raw);

// The reading window's view of an RUP reply: a register echo of 0 means all `registerCount`
// words, any other echo one word; only the words that arrived are listed.
std::optional<RegisterReadReply> parseRupReply(QByteArrayView reply, int registerCount);

// The writing window's view of a reply: the word of an RUP reply; nothing for the WUP
// acknowledgement or anything else.
std::optional<quint16> parseWupWindowReply(QByteArrayView reply);
