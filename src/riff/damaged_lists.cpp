#include "riff/damaged_lists.h"

#include "base/file_io.h"
#include "base/little_endian.h"
#include "base/unnamed_file.h"
#include "riff/riff_chunks.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace wavfx {

namespace {

constexpr std::uint32_t kNegative = 0x80000000u;

// Whether the LIST chunk whose body is `size` bytes at `body`, `held` of them in the file,
// holds a part of a negative size, or one that runs past the chunk's end (not only past
// the end of a file cut short).
bool holdsANegativeSize(int fd, std::uint64_t body, std::uint64_t size, std::uint64_t held) {
    for (std::uint64_t at = 4; at + 8 <= held;) {
        unsigned char part[8];
        if (!readFullyAt(fd, part, sizeof part, off_t(body + at)))
            return false;
        const std::uint32_t partSize = little32(part + 4);
        if (partSize >= kNegative || at + 8 + partSize > size)
            return true;
        at += 8 + partSize + (partSize & 1);
    }
    return false;
}

} // namespace

std::vector<std::uint64_t> damagedListChunks(int fd) {
    std::vector<std::uint64_t> damaged;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return damaged;
    const auto fileSize = std::uint64_t(st.st_size);
    forEachRiffChunk(fd, [&](const std::string& id, std::uint64_t body, std::uint64_t size) {
        if (id == "LIST" && holdsANegativeSize(fd, body, size, std::min(size, fileSize - body)))
            damaged.push_back(body - 8);
        return true;
    });
    return damaged;
}

Made<FileDescriptor> copyPassingOver(int fd, const std::vector<std::uint64_t>& lists) {
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return {FileDescriptor(), systemError("cannot go back to its start")};
    Made<FileDescriptor> copy = copyOfStream(fd);
    if (!copy.failure.empty())
        return copy;
    for (const std::uint64_t at : lists)
        if (::pwrite(copy.value.get(), "JUNK", 4, off_t(at)) != 4)
            return {FileDescriptor(), systemError("cannot pass over its damaged LIST chunk")};
    return copy;
}

} // namespace wavfx
