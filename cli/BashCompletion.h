#pragma once

#include <QString>

// The bash completion script for vq742-cli, written from the command table so that it knows
// every command, each one's options, the words its first argument may be, and which options
// and arguments name files.
QString bashCompletion();
