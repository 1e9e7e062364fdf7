#include "base/cgroup_files.h"

#include <fstream>

namespace wavfx {

namespace {

// `path` (as /proc/self/cgroup gives it) below `root`, and each cgroup above it.
void addWithParents(std::vector<CgroupFolder>& folders, const std::string& root, std::string path,
                    bool v2) {
    for (;;) {
        folders.push_back({root + (path == "/" ? "" : path), v2});
        if (path.empty() || path == "/")
            return;
        const auto slash = path.find_last_of('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

} // namespace

std::vector<CgroupFolder> cgroupFolders(const std::string& controller) {
    std::ifstream cgroups("/proc/self/cgroup");
    std::string line;
    std::vector<CgroupFolder> folders;
    while (std::getline(cgroups, line)) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            // v2 alone, or beside v1 hierarchies (the "hybrid" layout).
            for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
                addWithParents(folders, root, path, true);
        } else if (("," + controllers + ",").find("," + controller + ",") != std::string::npos) {
            // v1 mounts a controller alone or with others ("cpu,cpuacct"), under either name.
            addWithParents(folders, "/sys/fs/cgroup/" + controller, path, false);
            if (controllers != controller)
                addWithParents(folders, "/sys/fs/cgroup/" + controllers, path, false);
        }
    }
    return folders;
}

bool readNumber(const std::string& path, std::uint64_t& value) {
    std::ifstream file(path);
    unsigned long long number = 0;
    if (!(file >> number))
        return false;
    value = number;
    return true;
}

} // namespace wavfx
