#pragma once

#include <chrono>
#include <string>

// One self-updating line on standard error, for work that takes more than a second:
// only when standard error is a terminal, never with --quiet. Messages written while
// it shows clear it first (see clearingPrefix).
class ProgressLine {
  public:
    explicit ProgressLine(bool quiet);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows `text` once the work has run a second, at most ten times a second.
    void show(const std::string& text);
    void clear();

  private:
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

// What a message line starts with so that it replaces a progress line on the terminal
// instead of running on after it: empty unless a progress line may be showing.
const std::string& clearingPrefix();
