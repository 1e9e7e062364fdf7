#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

// Files by name, and whole transfers on a file descriptor.
namespace wavfx {

// The name that stands for standard input when reading and standard output when
// writing.
inline bool isStandardStream(const std::string& path) { return path == "-"; }

// The system may move fewer bytes than asked, or be interrupted by a signal, and both
// are taken up again here. False when the transfer failed (errno says why) or, reading,
// the file ended first (errno 0).
bool writeFully(int fd, const void* data, std::size_t size);
bool readFullyAt(int fd, void* data, std::size_t size, off_t offset);
// Writes the bytes of `in` from `from` to `to` at `out`'s position, whole; the reason
// where they could not be read (or `in` ended first) or written, empty where they were.
std::string copyBytes(int in, std::uint64_t from, std::uint64_t to, int out);

// "WHAT: the system's reason" for the failure errno holds.
std::string systemError(const std::string& what);

// The folder a path names a file in ("." for a bare name).
std::string folderOf(const std::string& path);

// Whether two names are one file (the same device and inode); never for a standard
// stream, nor where either does not exist.
bool sameFile(const std::string& a, const std::string& b);

} // namespace wavfx
