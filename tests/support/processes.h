#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// Other processes as a test sees them: what a process started, and when one has ended.
namespace processes {

// The processes `pid` started that still run (Linux's children list of its main thread).
inline std::vector<pid_t> childrenOf(pid_t pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> children;
    for (pid_t child; list >> child;)
        children.push_back(child);
    return children;
}

// Waits until a process, any process, has ended, up to `bound`; true when it has.
inline bool waitForEnd(pid_t pid, std::chrono::milliseconds bound) {
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return true; // already gone
    pollfd ended{fd, POLLIN, 0};
    const bool done = ::poll(&ended, 1, int(bound.count())) == 1;
    ::close(fd);
    return done;
}

// The pipes and sockets a process holds ("pipe:[123]"), but for its standard streams
// and those it holds as this test does (inherited from whatever started the test).
inline std::vector<std::string> ownPipesAndSocketsOf(pid_t pid) {
    auto held = [](const std::string& process) {
        std::vector<std::pair<int, std::string>> found;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator("/proc/" + process + "/fd", error)) {
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            if (target.rfind("pipe:", 0) == 0 || target.rfind("socket:", 0) == 0)
                found.emplace_back(std::stoi(entry.path().filename().string()), target);
        }
        return found;
    };
    const auto mine = held("self");
    std::vector<std::string> own;
    for (const auto& [fd, target] : held(std::to_string(pid)))
        if (fd > 2 && std::find_if(mine.begin(), mine.end(),
                                   [&](const auto& m) { return m.second == target; }) == mine.end())
            own.push_back(std::to_string(fd) + " -> " + target);
    return own;
}

// Waits until `condition` holds, looking every few milliseconds, up to `bound`.
template <class Condition> bool waitUntil(Condition condition, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace processes
