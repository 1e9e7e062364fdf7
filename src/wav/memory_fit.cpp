#include "wav/memory_fit.h"

#include "wav/samples.h"

#include <algorithm>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace wav {

namespace {

constexpr std::uint64_t kUnlimited = ~std::uint64_t(0);

// A number alone in a file ("max", an absent file or anything else: none).
bool readNumber(const std::string& path, std::uint64_t& value) {
    std::ifstream file(path);
    unsigned long long number = 0;
    if (!(file >> number))
        return false;
    value = number;
    return true;
}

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

// The least room left under the limits of a cgroup and of each one above it, in a
// hierarchy mounted at `root` whose files are `limitFile` and `usageFile`. The usage
// counts the file cache the kernel would reclaim before it ends a process for want of
// memory: its inactive part (`inactiveKey` of memory.stat) is left out, as container
// runtimes reckon a working set.
std::uint64_t cgroupRoom(const std::string& root, std::string path, const char* limitFile,
                         const char* usageFile, const char* inactiveKey) {
    std::uint64_t room = kUnlimited;
    for (;;) {
        const std::string folder = root + (path == "/" ? "" : path);
        std::uint64_t limit = 0, usage = 0;
        if (readNumber(folder + "/" + limitFile, limit) &&
            readNumber(folder + "/" + usageFile, usage)) {
            const std::uint64_t inactive = statValue(folder + "/memory.stat", inactiveKey);
            const std::uint64_t working = usage > inactive ? usage - inactive : 0;
            room = std::min(room, limit > working ? limit - working : 0);
        }
        if (path.empty() || path == "/")
            return room;
        const auto slash = path.find_last_of('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

// The room the process's memory cgroups leave (v2, and v1's memory controller).
std::uint64_t cgroupsRoom() {
    std::ifstream cgroups("/proc/self/cgroup");
    std::string line;
    std::uint64_t room = kUnlimited;
    while (std::getline(cgroups, line)) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
                room = std::min(
                    room, cgroupRoom(root, path, "memory.max", "memory.current", "inactive_file"));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            room = std::min(room, cgroupRoom("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                                             "memory.usage_in_bytes", "total_inactive_file"));
        }
    }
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

} // namespace wav
