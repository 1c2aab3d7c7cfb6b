#pragma once

// Ctrl+C (SIGINT) and SIGTERM: the first asks the running command to stop after the exchange
// in progress, so that it can say what it did; a second ends the program at once.
namespace Interrupt {
void install();
bool requested();
} // namespace Interrupt
