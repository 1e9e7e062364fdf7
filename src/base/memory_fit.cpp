#include "base/memory_fit.h"

#include "base/cgroup_files.h"
#include "base/samples.h"

#include <algorithm>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace wavfx {

namespace {

constexpr std::uint64_t kUnlimited = ~std::uint64_t(0);

// What the system has available, or all its memory where it does not say.
std::uint64_t systemAvailable() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit)
        if (key == "MemAvailable:")
            return std::uint64_t(kib) * 1024;
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : kUnlimited;
}

// A value of a cgroup's memory.stat ("inactive_file 123"), 0 where it has none.
std::uint64_t statValue(const std::string& path, const std::string& wanted) {
    std::ifstream stat(path);
    std::string key;
    unsigned long long value = 0;
    while (stat >> key >> value)
        if (key == wanted)
            return value;
    return 0;
}

// The room a cgroup's limit leaves beyond what it holds, from its files `limitFile` and
// `usageFile`. The usage counts the file cache the kernel would reclaim before it ends a
// process for want of memory: its inactive part (`inactiveKey` of memory.stat) is left
// out, as container runtimes reckon a working set.
std::uint64_t cgroupRoom(const std::string& folder, const char* limitFile, const char* usageFile,
                         const char* inactiveKey) {
    std::uint64_t limit = 0, usage = 0;
    if (!readNumber(folder + "/" + limitFile, limit) ||
        !readNumber(folder + "/" + usageFile, usage))
        return kUnlimited;
    const std::uint64_t inactive = statValue(folder + "/memory.stat", inactiveKey);
    const std::uint64_t working = usage > inactive ? usage - inactive : 0;
    return limit > working ? limit - working : 0;
}

// The least room the process's memory cgroups leave (v2, and v1's memory controller), its
// own and those above it.
std::uint64_t cgroupsRoom() {
    std::uint64_t room = kUnlimited;
    for (const CgroupFolder& folder : cgroupFolders("memory"))
        room =
            std::min(room, folder.v2 ? cgroupRoom(folder.path, "memory.max", "memory.current",
                                                  "inactive_file")
                                     : cgroupRoom(folder.path, "memory.limit_in_bytes",
                                                  "memory.usage_in_bytes", "total_inactive_file"));
    return room;
}

// What the address-space limit leaves beyond the address space in use.
std::uint64_t addressSpaceRoom() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnlimited;
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    const auto used = std::uint64_t(pages) * std::uint64_t(::sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used ? std::uint64_t(limit.rlim_cur) - used : 0;
}

} // namespace

std::uint64_t memoryAvailable() {
    return std::min({systemAvailable(), cgroupsRoom(), addressSpaceRoom()});
}

// Every use of the samples holds them beside a result of like size (the processed copy,
// an effect's output).
bool fitsInMemory(std::uint64_t frames) {
    return frames <=
           std::min<std::uint64_t>(Samples().max_size(), memoryAvailable() / 2 / sizeof(double));
}

} // namespace wavfx
