#pragma once

#include <span>

class CommandLine;

// An option one command takes besides the common ones.
struct CliOption
{
    const char *name;      // long name without dashes, e.g. "stations"
    char shortName;        // e.g. 'o', or 0
    const char *valueName; // e.g. "FILE"; nullptr for a flag
    const char *help;
};

// One command of vq742-cli, one row of the command table: adding a command is one row and its
// function.
struct CliCommand
{
    const char *name;
    const char *usage;   // what follows the program's name, e.g. "read WHAT [N...]"
    const char *summary; // one line for the overview
    const char *details; // the command's own help, after its usage
    std::span<const CliOption> options;
    // The exit status (ExitCode).
    int (*run)(const CommandLine &commandLine);
};
