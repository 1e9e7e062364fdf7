#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wavfx {

// A folder of a cgroup the process is in, and whether it is of cgroup v2 (whose files
// are named as v2 names them) or of a v1 controller's own hierarchy.
struct CgroupFolder {
    std::string path;
    bool v2;
};

// The folders of the process's cgroups that can limit what `controller` ("memory",
// "cpu") controls: its own and each one above it, in cgroup v2 and in the hierarchy
// where v1 mounts that controller. A limit holds along the whole path, so a caller
// takes the least of them.
std::vector<CgroupFolder> cgroupFolders(const std::string& controller);

// A number alone in a file ("max", an absent file or anything else: none).
bool readNumber(const std::string& path, std::uint64_t& value);

} // namespace wavfx
