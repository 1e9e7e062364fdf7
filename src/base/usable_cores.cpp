#include "base/usable_cores.h"

#include "base/cgroup_files.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <thread>

#include <sched.h>

namespace wavfx {

namespace {

// The CPUs of the affinity mask, for any number of CPUs the kernel counts.
unsigned affinityCores() {
    for (std::size_t cpus = 1024; cpus <= (std::size_t(1) << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            break;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        const bool read = sched_getaffinity(0, size, set) == 0;
        const int count = read ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (read)
            return unsigned(count);
        if (errno != EINVAL)
            break;
    }
    return std::thread::hardware_concurrency();
}

// The cores a quota of `quota` per `period` microseconds allows, rounded up; 0 for none.
unsigned quotaCores(std::uint64_t quota, std::uint64_t period) {
    if (quota == 0 || period == 0)
        return 0;
    return unsigned(std::min<std::uint64_t>((quota + period - 1) / period, 1u << 20));
}

// The least number of cores the CPU quotas along the process's cgroups allow; 0 where
// none is set ("max" in v2, -1 in v1).
unsigned cgroupCores() {
    unsigned least = 0;
    for (const CgroupFolder& folder : cgroupFolders("cpu")) {
        std::uint64_t quota = 0, period = 0;
        if (folder.v2) {
            std::ifstream max(folder.path + "/cpu.max");
            unsigned long long q = 0, p = 0;
            if (max >> q >> p) {
                quota = q;
                period = p;
            }
        } else {
            std::ifstream quotaFile(folder.path + "/cpu.cfs_quota_us");
            long long q = 0;
            if (!(quotaFile >> q) || q <= 0 ||
                !readNumber(folder.path + "/cpu.cfs_period_us", period))
                continue;
            quota = std::uint64_t(q);
        }
        const unsigned cores = quotaCores(quota, period);
        if (cores && (!least || cores < least))
            least = cores;
    }
    return least;
}

} // namespace

unsigned usableCores() {
    unsigned cores = affinityCores();
    const unsigned quota = cgroupCores();
    if (quota && quota < cores)
        cores = quota;
    return std::max(cores, 1u);
}

} // namespace wavfx
