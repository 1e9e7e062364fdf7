#include "wav/aiff_writing.h"

#include "wav/file_io.h"

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace wav {

namespace {

std::uint32_t big32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

bool putBig32(int fd, std::uint64_t at, std::uint64_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return ::pwrite(fd, bytes, 4, off_t(at)) == 4;
}

} // namespace

bool countTheSamplesAlone(int fd, std::uint64_t frames, std::uint64_t dataBytes) {
    struct stat st {};
    unsigned char head[12];
    if (::fstat(fd, &st) != 0 || !readFullyAt(fd, head, sizeof head, 0) ||
        std::memcmp(head, "FORM", 4) != 0 ||
        (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0))
        return false;
    const auto fileSize = std::uint64_t(st.st_size);
    bool comm = false, ssnd = false;
    for (std::uint64_t at = 12; at + 8 <= fileSize && !(comm && ssnd);) {
        unsigned char chunk[8];
        if (!readFullyAt(fd, chunk, sizeof chunk, off_t(at)))
            return false;
        const std::uint64_t size = big32(chunk + 4);
        // COMM: channels (2 bytes), then the frames.
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            if (size < 6 || !putBig32(fd, at + 10, frames))
                return false;
            comm = true;
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            // The offset and block size (8 bytes), then the samples.
            if (!putBig32(fd, at + 4, 8 + dataBytes))
                return false;
            ssnd = true;
        }
        at += 8 + size + (size & 1);
    }
    return comm && ssnd;
}

Failure appendAiffChunk(int fd, const char* id, const std::string& body) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return systemError("cannot read its size");
    // After a pad byte where the file ends on an odd one.
    std::string chunk = std::string(std::size_t(st.st_size & 1), '\0') + std::string(id, 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char(body.size() >> shift);
    chunk += body + std::string(body.size() & 1, '\0');
    const std::uint64_t formSize = std::uint64_t(st.st_size) + chunk.size() - 8;
    if (formSize > 0xFFFFFFFFu)
        return std::string("its ") + id + "chunk would pass an AIFF file's 4 GiB";
    if (::pwrite(fd, chunk.data(), chunk.size(), st.st_size) != ssize_t(chunk.size()) ||
        !putBig32(fd, 4, formSize))
        return systemError(std::string("cannot write its ") + id + "chunk");
    return {};
}

} // namespace wav
