#include "riff/aiff_chunks.h"

#include "base/file_io.h"
#include "base/little_endian.h"

#include <cstring>

#include <sys/stat.h>

namespace wavfx {

bool forEachAiffChunk(
    int fd,
    const std::function<bool(const std::string& id, std::uint64_t at, std::uint32_t size)>& each) {
    struct stat st {};
    unsigned char head[12];
    if (::fstat(fd, &st) != 0 || !readFullyAt(fd, head, sizeof head, 0) ||
        std::memcmp(head, "FORM", 4) != 0 ||
        (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0))
        return false;
    const auto fileSize = std::uint64_t(st.st_size);
    for (std::uint64_t at = 12; at + 8 <= fileSize;) {
        unsigned char chunk[8];
        if (!readFullyAt(fd, chunk, sizeof chunk, off_t(at)))
            return false;
        const std::uint32_t size = big32(chunk + 4);
        if (!each(std::string(reinterpret_cast<const char*>(chunk), 4), at, size))
            return false;
        at += 8 + std::uint64_t(size) + (size & 1);
    }
    return true;
}

} // namespace wavfx
