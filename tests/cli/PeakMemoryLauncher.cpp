// Runs a program and writes its peak resident memory in KiB and its processor time in seconds
// to a file once it ends, for a test or benchmark that bounds what one vq742-cli run holds: a
// QProcess reaps its own children, and a child started straight from a large process counts
// that process's memory as its own until it executes, so the child is started here, from a
// small process, and its resource use is taken by the one that waits for it.
// Usage: vq742-peak-memory REPORT PROGRAM [ARGUMENT]...; the exit status is the program's.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: vq742-peak-memory REPORT PROGRAM [ARGUMENT]...\n");
        return 2;
    }
    const pid_t launcher = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        // Ends with the launcher, which ends with the test.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != launcher)
            ::_exit(1);
        ::execv(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(127);
    }
    int status = 0;
    rusage usage = {};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return 2;
    }
    std::FILE *report = std::fopen(argv[1], "w");
    if (!report)
        return 2;
    std::fprintf(report, "%ld %.6f\n", usage.ru_maxrss,
                 double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6);
    std::fclose(report);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
