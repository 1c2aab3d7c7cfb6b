#pragma once

#include "logging/PlotRequest.h"

#include <QString>

// Reads the request's log and draws its station into the picture file. False, with the reason,
// when the log cannot be read or the picture written. Rows passed over are said on standard
// error.
bool writePlotFile(const PlotRequest &request, QString *error);
