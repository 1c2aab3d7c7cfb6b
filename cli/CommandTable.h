#pragma once

#include "cli/CliCommand.h"

#include <QStringView>

#include <span>

// Every command of vq742-cli, in the order the help lists them.
std::span<const CliCommand> cliCommands();

// The command of that name; nullptr when there is none.
const CliCommand *findCliCommand(QStringView name);

// The options every command takes besides its own (help, version, config).
std::span<const CliOption> everyCommandOptions();
