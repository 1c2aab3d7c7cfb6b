#include "ChildProcess.h"

#include <QProcess>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

void ChildProcess::diesWithTest(QProcess &process)
{
#if defined(Q_OS_LINUX)
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have ended before the request took hold.
        if (::getppid() != test)
            ::_exit(1);
    });
#else
    Q_UNUSED(process);
#endif
}
