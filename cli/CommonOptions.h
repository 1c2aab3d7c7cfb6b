#pragma once

#include "backup/OutputTable.h"
#include "cli/CommandLine.h"
#include "station/ExchangeRunner.h"

#include <QList>
#include <QString>

#include <optional>

// The common options read into what the commands use; nothing, with the reason, for a value
// that cannot be used.
std::optional<LinkOptions> linkOptionsFrom(const CommandLine &line, QString *error);
// --station: a list and ranges of 1 to 999; `fallback` when not given.
std::optional<QList<int>> stationsFrom(const CommandLine &line, const QString &fallback,
                                       QString *error);
std::optional<OutputTable::Format> formatFrom(const CommandLine &line, QString *error);
// A progress bar only on a terminal and without --quiet.
bool progressShown(const CommandLine &line);

// "COM3" (any case) or a bare number is COMn; linkOptionsFrom takes a path with a "/" as a
// device and refuses anything else.
std::optional<int> comPortNumber(const QString &port);
// "115200,N,8,1": baud rate, parity N/E/O/M/S, 5 to 8 data bits, 1, 1.5 or 2 stop bits.
bool validCommSettings(const QString &settings);

inline constexpr int LowestStation = 1;
inline constexpr int HighestStation = 999;
