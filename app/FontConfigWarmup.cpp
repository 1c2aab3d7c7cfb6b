#include "app/FontConfigWarmup.h"

#ifdef VQ742_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontConfigWarmup::FontConfigWarmup()
{
#ifdef VQ742_HAVE_FONTCONFIG
    // fontconfig is thread-safe: whoever asks first reads the configuration, and Qt's own
    // FcInit() later returns it.
    m_thread = std::thread([] { FcInit(); });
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
