// vq742-test-guard TEST [ARGUMENTS...]: runs one test executable so that nothing it started
// outlives it. The guard is the subreaper of everything below it, so a simulator, a broker or
// a program whose test has ended (passed, failed, aborted, killed by its watchdog or by
// SIGKILL) comes back to the guard, which kills it. Only then does the guard end, with the
// test's own status, so that CTest, which waits for its pipe to close, hears of the end of a
// test at once and not after the entry's TIMEOUT.
//
// Linux only (PR_SET_CHILD_SUBREAPER); elsewhere it runs the test and passes its status on.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <ctime>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

volatile sig_atomic_t g_test = 0;

// CTest ends a test that ran past its TIMEOUT, and a user presses Ctrl+C: the test hears it.
void forward(int signal)
{
    if (g_test > 0)
        ::kill(g_test, signal);
}

#if defined(__linux__)
// The processes whose parent is now the guard: every orphan below it.
int killChildren()
{
    int found = 0;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return 0;
    const pid_t self = ::getpid();
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE *file = std::fopen(path, "re");
        if (!file)
            continue;
        char line[512];
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        // The name may hold spaces and parentheses: the fields after it follow the last ')'.
        const char *close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (close && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            ++found;
        }
    }
    ::closedir(proc);
    return found;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vq742-test-guard TEST [ARGUMENTS...]\n");
        return 2;
    }
#if defined(__linux__)
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    struct sigaction action = {};
    action.sa_handler = forward;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ::sigaction(signal, &action, nullptr);

    timespec start = {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t test = ::fork();
    if (test < 0) {
        std::perror("vq742-test-guard: fork");
        return 2;
    }
    if (test == 0) {
        ::execv(argv[1], argv + 1);
        std::fprintf(stderr, "vq742-test-guard: %s: %s\n", argv[1], std::strerror(errno));
        ::_exit(127);
    }
    g_test = test;

    int testStatus = 0;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended == test) {
            testStatus = status;
            break;
        }
        if (ended < 0 && errno != EINTR)
            break;
    }
    g_test = 0;

#if defined(__linux__)
    // Each killed process's own children come to the guard in turn; reap until none is left.
    for (;;) {
        killChildren();
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0 && errno == ECHILD)
            break;
    }
#endif

    // What the test cost, it and every process below it: what sizes its CTest entry's share
    // of the cores.
    timespec end = {};
    ::clock_gettime(CLOCK_MONOTONIC, &end);
    rusage usage = {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double wall =
        double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    std::fprintf(stderr, "vq742-test-guard: %.2f s, CPU %.2f s\n", wall, cpu);

    if (WIFSIGNALED(testStatus)) {
        const int signal = WTERMSIG(testStatus);
        std::fprintf(stderr, "vq742-test-guard: %s ended by signal %d (%s)\n", argv[1], signal,
                     strsignal(signal));
        std::fflush(stderr);
        // Ended the same way, so that CTest says "Subprocess aborted" or "killed" as it would
        // have without the guard (without a core file of the guard's own).
        const rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(signal, SIG_DFL);
        ::kill(::getpid(), signal);
        return 128 + signal;
    }
    return WIFEXITED(testStatus) ? WEXITSTATUS(testStatus) : 1;
}
