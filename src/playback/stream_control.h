#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Runs the program's operations on the output stream (open, start, stop, close) on a
// thread of its own and waits for each only up to a bound: a sound server that stalls
// holds that thread, never the caller. While an operation runs past its bound, others
// are refused at once.
class StreamControl {
  public:
    enum class Outcome { Done, TimedOut, Busy };
    struct Result {
        Outcome outcome;
        std::string failure; // the operation's own, when Done
    };

    StreamControl();
    ~StreamControl();
    StreamControl(const StreamControl&) = delete;
    StreamControl& operator=(const StreamControl&) = delete;

    // Runs `operation`, which returns its error text (empty when it succeeded), and
    // waits for it up to `bound`.
    Result run(std::function<std::string()> operation, std::chrono::milliseconds bound);
    // Whether an operation is still running past its bound.
    bool stuck();

  private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<std::string()> pending_;
    bool running_ = false;
    bool quit_ = false;
    std::uint64_t finished_ = 0;
    std::string error_;
    std::thread thread_;
};

// Whether the caller runs on a control's thread: errors reported there are those of the
// program's own operations, not of the stream.
bool onStreamOperationThread();

// The one control of the output stream, made on first use.
StreamControl& streamControl();

// How long Play, Stop and closing wait for the sound server.
constexpr std::chrono::milliseconds kStreamBound{2000};
