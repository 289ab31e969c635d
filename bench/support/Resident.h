// The process's resident size, read from /proc, for the benchmarks that open a
// book: the current size, the peak, and a way to start the peak afresh so a
// step's peak can be told apart from what came before it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchsupport {

// A "Vm..." line of /proc/self/status in megabytes; -1 when it cannot be read.
inline double statusMegabytes(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    double megabytes = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            megabytes = std::atof(line + length + 1) / 1024.0;
            break;
        }
    }
    std::fclose(status);
    return megabytes;
}

inline double residentMegabytes() { return statusMegabytes("VmRSS"); }
inline double peakResidentMegabytes() { return statusMegabytes("VmHWM"); }

// Sets the peak to the current size; false where the kernel does not allow it.
inline bool resetPeakResident()
{
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

} // namespace benchsupport
