#include "cli/Interrupt.h"

#include <QObject>
#include <QtGlobal>

#include <csignal>

#if defined(Q_OS_UNIX)
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#else
#include <QTimer>
#endif

namespace {
volatile std::sig_atomic_t g_requested = 0;
volatile std::sig_atomic_t g_hangup = 0;

#if defined(Q_OS_UNIX)
// The self-pipe: a handler writes a byte, which wakes the event loop watching the other end.
int g_wakeRead = -1;
int g_wakeWrite = -1;

void openWakePipe()
{
    if (g_wakeRead >= 0)
        return;
    int ends[2];
#if defined(Q_OS_LINUX)
    // One call where the portable way takes seven, in every command's start.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
#else
    if (::pipe(ends) != 0)
        return;
    for (const int end : ends) {
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
#endif
    g_wakeRead = ends[0];
    g_wakeWrite = ends[1];
}

void wakeTheWatcher()
{
    const int saved = errno;
    if (g_wakeWrite >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up that is not yet read.
        [[maybe_unused]] const ssize_t written = ::write(g_wakeWrite, &byte, 1);
    }
    errno = saved;
}

extern "C" void onHangup(int)
{
    g_hangup = 1;
    wakeTheWatcher();
}
#else
void openWakePipe() {}
void wakeTheWatcher() {}
#endif

extern "C" void onSignal(int signal)
{
    g_requested = 1;
    std::signal(signal, SIG_DFL);
    wakeTheWatcher();
}
} // namespace

namespace Interrupt {
void install()
{
    openWakePipe();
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
    openWakePipe();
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

void wakeEventLoop(QObject *context)
{
#if defined(Q_OS_UNIX)
    openWakePipe();
    auto *notifier = new QSocketNotifier(g_wakeRead, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char bytes[64];
        while (::read(g_wakeRead, bytes, sizeof bytes) > 0) {
        }
    });
#else
    // Without a pipe a handler may write to, the loop is woken ten times a second to look.
    auto *timer = new QTimer(context);
    timer->start(100);
#endif
}
} // namespace Interrupt
