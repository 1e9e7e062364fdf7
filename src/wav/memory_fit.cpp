#include "wav/memory_fit.h"

#include "wav/samples.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace wav {

namespace {

// Every use of the samples holds them beside a result of like size (the processed
// copy, an effect's output), so a sound that could not be held twice in the memory the
// system has available counts as not fitting.
std::uint64_t maxFramesInMemory() {
    std::uint64_t availableBytes = 0;
    if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        unsigned long long kib = 0;
        while (std::fgets(line, sizeof line, meminfo))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1)
                availableBytes = kib * 1024;
        std::fclose(meminfo);
    }
    if (availableBytes == 0) {
        const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
        availableBytes = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize)
                                                   : std::uint64_t(-1);
    }
    return std::min<std::uint64_t>(Samples().max_size(), availableBytes / 2 / sizeof(double));
}

} // namespace

bool fitsInMemory(std::uint64_t frames) { return frames <= maxFramesInMemory(); }

} // namespace wav
