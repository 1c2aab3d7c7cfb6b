#pragma once

#include "cli/CommandLine.h"
#include "station/StationClient.h"

#include <functional>

// What most commands do around their own work: read the common options, open the port, and
// for each station asked identify the controller (its firmware shapes every request) and run
// `work`. A station that does not identify itself fails the command with exit status 2; the
// status returned is the worst of all stations'.
// Without --station, `defaultStations`.
using StationWork = std::function<int(StationClient &client, const Identification &id)>;
int forEachStation(const CommandLine &line, const StationWork &work,
                   const QString &defaultStations = QStringLiteral("1"));

// "station 3: " and the reason, for one line of standard error.
int stationFailure(const StationClient &client, int exitCode, const QString &what);
