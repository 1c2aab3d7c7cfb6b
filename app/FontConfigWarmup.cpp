#include "app/FontConfigWarmup.h"

#ifdef VQ742_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace {
// Keeps `thread` off the processor the calling thread is on, where it may use another: the
// scheduler often starts a new thread on its creator's processor and leaves it there, so the
// two would take turns instead of running alongside.
void runBeside(std::thread &thread)
{
#ifdef __linux__
    cpu_set_t allowed;
    const int here = sched_getcpu();
    if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        CPU_COUNT(&allowed) < 2 || !CPU_ISSET(here, &allowed))
        return;
    CPU_CLR(here, &allowed);
    pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
#else
    (void)thread;
#endif
}
} // namespace
#endif

FontConfigWarmup::FontConfigWarmup()
{
#ifdef VQ742_HAVE_FONTCONFIG
    // fontconfig is thread-safe: whoever asks first reads the configuration, and Qt's own
    // FcInit() later returns it.
    m_thread = std::thread([] { FcInit(); });
    runBeside(m_thread);
#endif
}

FontConfigWarmup::~FontConfigWarmup()
{
    wait();
}

void FontConfigWarmup::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
