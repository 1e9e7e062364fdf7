#include "riff/riff_chunks.h"

#include "base/file_io.h"
#include "base/little_endian.h"

#include <sys/stat.h>

namespace wavfx {

void forEachRiffChunk(int fd, const std::function<bool(const std::string& id, std::uint64_t body,
                                                       std::uint64_t size)>& each) {
    struct stat st {};
    unsigned char head[12];
    if (::fstat(fd, &st) != 0 || !readFullyAt(fd, head, sizeof head, 0) || !startsAWaveFile(head))
        return;
    const auto fileSize = std::uint64_t(st.st_size);
    std::uint64_t rf64DataSize = 0;
    for (std::uint64_t at = 12; at + 8 <= fileSize;) {
        unsigned char chunk[8];
        if (!readFullyAt(fd, chunk, sizeof chunk, off_t(at)))
            return;
        std::uint64_t size = little32(chunk + 4);
        const std::string id(reinterpret_cast<const char*>(chunk), 4);
        unsigned char ds64[16];
        if (id == "ds64" && size >= 16 && readFullyAt(fd, ds64, sizeof ds64, off_t(at + 8)))
            rf64DataSize = little64(ds64 + 8);
        if (id == "data" && size == 0xFFFFFFFF && rf64DataSize > 0)
            size = rf64DataSize;
        if (id == "data" && size == 0 && !wholeChunksToTheEnd(fd, at + 8)) {
            each(id, at + 8, fileSize - (at + 8));
            return;
        }
        if (!each(id, at + 8, size))
            return;
        at += 8 + size + (size & 1);
    }
}

bool wholeChunksToTheEnd(int fd, std::uint64_t from) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    const auto fileSize = std::uint64_t(st.st_size);
    std::uint64_t at = from;
    while (at + 8 <= fileSize) {
        unsigned char chunk[8];
        if (!readFullyAt(fd, chunk, sizeof chunk, off_t(at)))
            return false;
        for (int i = 0; i < 4; ++i)
            if (chunk[i] < 0x20 || chunk[i] > 0x7E)
                return false;
        const std::uint64_t size = little32(chunk + 4);
        at += 8 + size;
        if (at > fileSize)
            return false;
        // A pad byte to an even size, where the writer left one.
        if (size & 1 && at < fileSize)
            ++at;
    }
    return at == fileSize && at > from;
}

} // namespace wavfx
