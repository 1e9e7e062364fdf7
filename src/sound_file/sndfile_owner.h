#pragma once

#include <sndfile.h>

#include <utility>

// Owns one open libsndfile handle and closes it exactly once, on every path out of the
// scope that opened it. close() is there for writers, whose header is only complete
// (and whose errors only known) once the file has been closed.
class SndFile {
  public:
    SndFile() = default;
    explicit SndFile(SNDFILE* handle) : handle_(handle) {}
    ~SndFile() { close(); }

    SndFile(SndFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    SndFile& operator=(SndFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;

    SNDFILE* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Returns libsndfile's error number of the close, 0 when there was nothing to close.
    int close() { return handle_ ? sf_close(std::exchange(handle_, nullptr)) : 0; }

  private:
    SNDFILE* handle_ = nullptr;
};
