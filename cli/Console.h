#pragma once

#include <QString>

// Where vq742-cli speaks: results on standard output, messages and progress on standard error.
namespace Console {
void out(const QString &text);
void err(const QString &text);
// "vq742-cli: <message>" on one line of standard error; returns `exitCode` for the caller to
// return.
int fail(int exitCode, const QString &message);
// Whether standard error is a terminal, where a progress bar may be drawn.
bool errIsTerminal();
} // namespace Console
