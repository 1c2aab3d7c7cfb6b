/*
 * Turns SIGINT and SIGTERM into a flag that running code polls, and restores the default handling
 * after the first.
 */
#include "cli/Interrupt.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t g_requested = 0;

extern "C" void onSignal(int signal)
{
    g_requested = 1;
    std::signal(signal, SIG_DFL);
}
} // namespace

namespace Interrupt {
void install()
{
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

bool requested()
{
    return g_requested != 0;
}
} // namespace Interrupt
