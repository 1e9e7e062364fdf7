// The cores a process may use: its affinity mask, then the CPU quota of a cgroup it is in,
// made here below the test's own cgroup and removed again.
#include "base/usable_cores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The CPUs of this thread's affinity mask.
std::vector<int> allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

// usableCores() of a child process that first runs `prepare`; -1 where it could not.
template <class Prepare> int coresOfAChild(Prepare prepare) {
    const pid_t child = fork();
    if (child == 0)
        _exit(prepare() ? int(wavfx::usableCores()) : 255);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.close();
    return bool(file);
}

// This process's cgroup of the v1 cpu hierarchy, or of v2 where that has the cpu
// controller: the folder a new cgroup goes below, and whether it is v2.
bool ownCpuCgroup(std::string& folder, bool& v2) {
    std::ifstream cgroups("/proc/self/cgroup");
    for (std::string line; std::getline(cgroups, line);) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
            folder = "/sys/fs/cgroup/cpu" + (path == "/" ? "" : path);
            v2 = false;
            return true;
        }
        if (controllers.empty()) {
            folder = "/sys/fs/cgroup" + (path == "/" ? "" : path);
            std::ifstream offered(folder + "/cgroup.subtree_control");
            std::string word;
            while (offered >> word)
                if (word == "cpu")
                    v2 = true;
            if (v2)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(UsableCores, AreThoseOfTheAffinityMask) {
    const std::vector<int> cpus = allowedCpus();
    ASSERT_FALSE(cpus.empty());
    EXPECT_EQ(wavfx::usableCores(), cpus.size());
    for (const std::size_t wanted : {std::size_t(1), std::size_t(2)}) {
        if (wanted > cpus.size())
            continue;
        const int got = coresOfAChild([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (std::size_t i = 0; i < wanted; ++i)
                CPU_SET(cpus[i], &set);
            return sched_setaffinity(0, sizeof set, &set) == 0;
        });
        EXPECT_EQ(got, int(wanted));
    }
}

// A quota of one and a half cores' time allows two threads to run at once, however many
// cores the mask has.
TEST(UsableCores, AreFewerUnderACgroupsCpuQuota) {
    std::string own;
    bool v2 = false;
    if (!ownCpuCgroup(own, v2))
        GTEST_SKIP() << "no cgroup with a cpu controller";
    const std::string group = own + "/wavfx-cores-test-" + std::to_string(getpid());
    if (mkdir(group.c_str(), 0755) != 0)
        GTEST_SKIP() << "cannot make a cgroup below " << own << ": " << std::strerror(errno);
    const bool limited = v2 ? writeText(group + "/cpu.max", "150000 100000")
                            : writeText(group + "/cpu.cfs_period_us", "100000") &&
                                  writeText(group + "/cpu.cfs_quota_us", "150000");
    int got = -1;
    if (limited)
        got = coresOfAChild(
            [&] { return writeText(group + "/cgroup.procs", std::to_string(getpid())); });
    ASSERT_EQ(rmdir(group.c_str()), 0) << std::strerror(errno);
    if (!limited)
        GTEST_SKIP() << "cannot set a CPU quota in " << group;
    EXPECT_EQ(got, int(std::min<std::size_t>(2, allowedCpus().size())));
}
