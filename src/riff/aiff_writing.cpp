#include "riff/aiff_writing.h"

#include "base/file_io.h"
#include "riff/aiff_chunks.h"

#include <sys/stat.h>
#include <unistd.h>

namespace wavfx {

namespace {

bool putBig32(int fd, std::uint64_t at, std::uint64_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return ::pwrite(fd, bytes, 4, off_t(at)) == 4;
}

} // namespace

bool countTheSamplesAlone(int fd, std::uint64_t frames, std::uint64_t dataBytes) {
    bool comm = false, ssnd = false, written = true;
    forEachAiffChunk(fd, [&](const std::string& id, std::uint64_t at, std::uint32_t size) {
        // COMM: channels (2 bytes), then the frames.
        if (id == "COMM") {
            written = size >= 6 && putBig32(fd, at + 10, frames);
            comm = true;
        } else if (id == "SSND") {
            // The offset and block size (8 bytes), then the samples.
            written = putBig32(fd, at + 4, 8 + dataBytes);
            ssnd = true;
        }
        return written && !(comm && ssnd);
    });
    return written && comm && ssnd;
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

} // namespace wavfx
