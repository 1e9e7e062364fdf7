#pragma once

#include <cstddef>
#include <vector>

// The true peak of one channel as libebur128 measures it, bit for bit: the samples,
// rounded to floats, through its polyphase interpolator (a Hann-windowed sinc of 49 taps;
// four times oversampled below 96 kHz, twice below 192 kHz, not at all above), each
// output rounded to a float; the highest magnitude of those outputs and of the samples.
// Each output is summed in libebur128's order, tap after tap; outputs are summed side by
// side, several to an instruction, and only where they could pass the peak found.
class TruePeakFilter {
  public:
    explicit TruePeakFilter(unsigned long rate);

    // The samples an output reaches back to before its own: those a stretch is given
    // first (zeros before a sound's first sample).
    std::size_t history() const { return history_; }

    // The highest magnitude of the outputs of `count` samples and of the samples, given
    // the samples rounded to floats, after the history() samples before them (counted
    // for their part in the outputs alone), and the samples' own highest magnitude.
    double peakOf(const float* floats, std::size_t count, double samplePeak) const;

  private:
    // The taps of one output of a sample: how many samples before its own each reaches
    // back to, and its coefficient.
    struct Phase {
        std::vector<std::size_t> lags;
        std::vector<double> coefficients;
    };
    std::vector<Phase> phases_; // one for each output of a sample
    std::size_t history_ = 0;
    double reach_ = 0.0; // no output passes its samples' highest magnitude times this
};
