#pragma once

namespace wavfx {

// Whether what decoders print on standard error of their own (libmpg123's notes on a
// damaged MP3) is dropped while a Reader runs them; off unless a program asks for it.
void quietDecoders(bool quiet);

// While one lives, and quietDecoders(true) was asked for, standard error goes nowhere.
// Only a file whose decoder may print needs it: it costs a few system calls each time.
// Nested and concurrent uses share one redirection.
class QuietDecoders {
  public:
    explicit QuietDecoders(bool mayPrint = true);
    ~QuietDecoders();
    QuietDecoders(const QuietDecoders&) = delete;
    QuietDecoders& operator=(const QuietDecoders&) = delete;

  private:
    bool active_;
};

} // namespace wavfx
