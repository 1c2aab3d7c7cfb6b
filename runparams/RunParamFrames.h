#pragma once

#include "link/RegisterCommand.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <span>

inline constexpr RegisterCommand RrpCommand = {"RRP", 1};
inline constexpr RegisterCommand WrpCommand = {"WRP", 1};

// A WRP acknowledgement is always this long.
inline constexpr int WrpReplyLength = WrpCommand.writeAckLength();
static_assert(WrpReplyLength == 18);

// "RRP" for one register, or for all of them with register 0: 15 bytes.
QByteArray buildRrpRequest(int stationId, int registerNumber);

// 21 bytes for one register; for all n registers, 19 bytes around their n words.
int rrpReplyLength(int registerNumber, int registerCount);

// Words a WRP request carries: one for a single register, 16 for register 0 whatever the
// controller's register count.
int wrpWordCount(int registerNumber);

// "WRP" with `words` (wrpWordCount of them), each high byte first.
QByteArray buildWrpRequest(int stationId, int registerNumber, std::span<const quint16> words);
