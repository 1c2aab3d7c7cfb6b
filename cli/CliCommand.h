#pragma once

#include <span>

class CommandLine;

// What an option's value names, for "-" and for completion.
enum class CliValue : char {
    Word,         // a number, a list, a name
    File,         // a file that must be one: "-" is refused
    FileOrStream, // a file, or "-" for standard input or output
};

// An option, one row of a command's options.
struct CliOption
{
    const char *name;      // long name without dashes, e.g. "stations"
    char shortName;        // e.g. 'o', or 0
    const char *valueName; // e.g. "FILE"; nullptr for a flag
    const char *help;
    CliValue value = CliValue::Word;
};

// One command of vq742-cli, one row of the command table: adding a command is one row and its
// function. The options it takes are all it takes, besides --help, --version and --config,
// which every command takes.
struct CliCommand
{
    const char *name;
    const char *usage;   // what follows the program's name, e.g. "read WHAT [N...]"
    const char *summary; // one line for the overview
    const char *details; // the command's own help, after its usage
    std::span<const CliOption> options;
    // The exit status (ExitCode).
    int (*run)(const CommandLine &commandLine);
    // The words its first argument may be, separated by spaces (read's kinds); nullptr for any.
    const char *firstWords = nullptr;
    // Whether its arguments (after the first word, when there is one) name files.
    bool fileArguments = false;
    // Left out of the help (the completion script's generator).
    bool hidden = false;
};
