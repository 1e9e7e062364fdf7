#include "base/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace wavfx {

bool writeFully(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::write(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        size -= std::size_t(done);
    }
    return true;
}

bool readFullyAt(int fd, void* data, std::size_t size, off_t offset) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t done = ::pread(fd, bytes, size, offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = 0;
            return false;
        }
        bytes += done;
        size -= std::size_t(done);
        offset += done;
    }
    return true;
}

std::string copyBytes(int in, std::uint64_t from, std::uint64_t to, int out) {
    std::vector<char> block(std::size_t(std::min<std::uint64_t>(to - from, 1u << 20)));
    for (std::uint64_t at = from; at < to;) {
        const auto size = std::size_t(std::min<std::uint64_t>(block.size(), to - at));
        if (!readFullyAt(in, block.data(), size, off_t(at)))
            return errno ? systemError("cannot read it") : "it ended while it was copied";
        if (!writeFully(out, block.data(), size))
            return systemError("cannot write it");
        at += size;
    }
    return {};
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return !isStandardStream(a) && !isStandardStream(b) && ::stat(a.c_str(), &first) == 0 &&
           ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace wavfx
