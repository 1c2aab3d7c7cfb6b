#pragma once

#include "cli/CliCommand.h"

#include <QString>

// The program's --help: usage, the commands, the common options, exit statuses.
QString overviewHelp();
// A command's --help: its usage and text, its own options, then the common ones.
QString commandHelp(const CliCommand &command);
