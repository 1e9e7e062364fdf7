#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wav {

// Saves a sound block by block as a one-channel 44100 Hz file of 64-bit floats.
// `samples`, the sound's full length, is promised up front: it picks WAV or RF64, and a
// result that ends short of it is a failure.
class Writer {
  public:
    virtual ~Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // False once anything failed; error() or commit() then says why.
    bool write(const double* x, std::size_t count);
    // Completes the file; returns the reason of a failure, empty when it is in place.
    virtual std::string commit() = 0;
    // The file being written under a name of its own until commit(), if any.
    virtual std::string partialFile() const { return {}; }
    const std::string& error() const { return error_; }

  protected:
    explicit Writer(std::uint64_t promised) : promised_(promised) {}
    // Writes samples where they go; false, after fail(), when they could not be.
    virtual bool put(const double* x, std::size_t count) = 0;
    // Keeps the first failure.
    void fail(const std::string& why) {
        if (error_.empty())
            error_ = why;
    }
    // Fails when fewer samples were written than promised.
    void checkComplete();

    std::string error_;

  private:
    std::uint64_t promised_;
    std::uint64_t written_ = 0;
};

} // namespace wav
