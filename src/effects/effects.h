#pragma once

#include "wav/samples.h"

#include <cstdint>
#include <functional>
#include <optional>

// The seven effects: pure functions from the samples as read (and their parameters)
// to the processed samples. They never change their input, never clamp a result, and
// give the same bits wherever they run.

// The gains of the two scaling effects from their measure; none where the sound has no
// finite gain (silence, no positive sample) and is left unchanged.
std::optional<double> normalizeGain(double peakDb, double targetDb);
std::optional<double> amplifyGain(double largest, double target);

Samples removeDc(const Samples& in);
Samples normalize(const Samples& in, double targetDb);
Samples amplify(const Samples& in, double target);
Samples reverse(const Samples& in);

struct EchoParams {
    int count = 4;          // sets the trailing silence: 2 * count delays
    double delayMs = 300.0; // between the sound and its first echo
    double damp = 0.5;      // gain of the first echo
};
Samples echo(const Samples& in, const EchoParams& params);

// The part of a sound at hand while a result is built a block at a time: samples
// [first, end) of the sound, data[0] being sample `first`. The whole sound when it is
// held in memory; a sliding window when it is read from a file as the result is written.
struct SoundSpan {
    const double* data = nullptr;
    std::size_t first = 0;
    std::size_t end = 0;
};

// The echo's result a block at a time, for writing it out without holding it whole.
class EchoMix {
  public:
    EchoMix(std::size_t soundLength, const EchoParams& params);
    std::size_t length() const { return length_; }
    // How far before a result sample the sound is read: the last echo's delay.
    std::size_t reach() const { return 3 * delay_; }
    // Writes the result's samples [from, to) to y[0 .. to - from). `sound` holds the
    // sound's samples [from - reach(), to), as far as they exist.
    void mix(std::size_t from, std::size_t to, double* y, const SoundSpan& sound) const;

  private:
    std::size_t n_;
    std::size_t delay_;
    std::size_t length_;
    double gains_[3];
};

Samples changeSpeed(const Samples& in, double rate);

// Change speed's result in order, a block at a time, for a sound read forwards rather
// than held whole. Its reading position only moves forwards, but for its wrap to the
// start, which happens once at most, on the last few results.
class SpeedSteps {
  public:
    // Asked for a span holding samples k and k + 1 (k alone when it is the last one).
    using Fetch = std::function<SoundSpan(std::size_t k)>;
    // `first` is the sound's first sample, which the last one interpolates towards.
    // Throws std::bad_array_new_length when the result is longer than memory can index.
    SpeedSteps(std::size_t soundLength, double rate, double first);
    std::size_t length() const { return length_; }
    // Writes the next `count` results to y; `fetch` is called when the span at hand
    // does not hold the samples they read.
    void next(double* y, std::size_t count, const Fetch& fetch);

  private:
    std::size_t n_;
    double rate_;
    double first_;
    std::size_t length_;
    double pos_ = 0.0;
    SoundSpan span_;
};

// A uniform integer from the closed range a..b.
using RandomInt = std::function<int(int a, int b)>;

struct SnipParams {
    int length = 441; // samples per snip
    int reps = 15;    // each snip is appended reps - 1 times
};
Samples randomSnips(const Samples& in, const SnipParams& params, const RandomInt& randomInt);

// Fresh randomness for every draw, seeded from the system's random bytes.
int get_rand_int(int a, int b);
// A reproducible source: the same seed gives the same draws.
RandomInt seededRandomInt(std::uint32_t seed);
