#pragma once

class QObject;

// Ctrl+C (SIGINT) and SIGTERM: the first asks the running command to stop after the exchange
// in progress, so that it can say what it did; a second ends the program at once.
namespace Interrupt {
void install();
bool requested();

// SIGHUP, for a command that keeps a file open for long: instead of ending the program, it
// asks for the file to be opened again, as logrotate sends it after moving the file away.
void reopenOnHangup();
// Whether a SIGHUP came since the last call.
bool takeHangup();

// Wakes the event loop of `context`'s thread soon after any of the signals above came (a
// processEvents() that waits returns), so that a command asleep until its next piece of work
// need not wake to look for them. It ends with `context`; one at a time, as the first to wake
// takes the news.
void wakeEventLoop(QObject *context);
} // namespace Interrupt
