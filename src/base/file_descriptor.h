#pragma once

#include <utility>

#include <unistd.h>

namespace wavfx {

// Owns one file descriptor and closes it once.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Lets go of it without closing it (another owner has closed it).
    void release() { fd_ = -1; }
    // Closes it now; returns close()'s result (0 when there was nothing to close).
    int close() { return fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0; }

  private:
    void reset() { close(); }
    int fd_ = -1;
};

} // namespace wavfx
