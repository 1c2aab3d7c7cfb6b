#include "cli/Interrupt.h"

#include <QtGlobal>

#include <csignal>

namespace {
volatile std::sig_atomic_t g_requested = 0;
volatile std::sig_atomic_t g_hangup = 0;

extern "C" void onSignal(int signal)
{
    g_requested = 1;
    std::signal(signal, SIG_DFL);
}

#if defined(Q_OS_UNIX)
extern "C" void onHangup(int)
{
    g_hangup = 1;
}
#endif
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

void reopenOnHangup()
{
#if defined(Q_OS_UNIX)
    // SA_RESTART: a read or a write on the line that the signal comes in the middle of goes on.
    struct sigaction action = {};
    action.sa_handler = onHangup;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
#endif
}

bool takeHangup()
{
    if (g_hangup == 0)
        return false;
    g_hangup = 0;
    return true;
}
} // namespace Interrupt
