#pragma once

#include "cli/CliCommand.h"

#include <QString>

// What a command line without a command gets: the usage and the commands' names.
QString shortUsage();
// The program's --help: usage, the commands, the options every command takes, exit statuses.
QString overviewHelp();
// A command's --help: its usage and text, and every option it takes.
QString commandHelp(const CliCommand &command);
