#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The process's peak resident memory so far in KiB (VmHWM), -1 when it cannot be read.
inline long long peakResidentKiB()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long long kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kib = std::atoll(line + 6);
            break;
        }
    }
    std::fclose(status);
    return kib;
}
