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

// The echo's result a block at a time, for writing it out without holding it whole.
class EchoMix {
  public:
    EchoMix(const Samples& in, const EchoParams& params);
    std::size_t length() const { return length_; }
    // Writes the result's samples [from, to) to y[0 .. to - from).
    void mix(std::size_t from, std::size_t to, double* y) const;

  private:
    const Samples& in_;
    std::size_t delay_;
    std::size_t length_;
    double gains_[3];
};

Samples changeSpeed(const Samples& in, double rate);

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
