#pragma once

#include "stats/stats_summary.h"

#include <cstddef>
#include <vector>

// Which figures a summary gathers: all, the levels alone (highest and lowest:
// StatsSummary::addLevels) or the mean alone (the sum and the count: addToMean), each
// several times faster than all.
enum class Figures { All, Levels, Mean };

// The statistics summary of each channel of a sound whose frames come interleaved, a
// block at a time: each channel's figures are those of its samples alone, in order. Or,
// `together`, one summary of all the samples in the order they come, whose levels are
// those of all channels (its sums mix the channels). `finiteOnly` leaves out samples that
// are not finite numbers, so that one NaN or infinity does not decide every level; where
// there are none, the figures are the same bits. `figures` may ask for fewer of them.
class ChannelSummaries {
  public:
    explicit ChannelSummaries(std::size_t channels, bool together = false, bool finiteOnly = false,
                              Figures figures = Figures::All)
        : summaries_(together ? 1 : channels), channels_(channels), finiteOnly_(finiteOnly),
          figures_(figures) {}

    // Adds `frames` interleaved frames that follow those already added.
    void add(const double* interleaved, std::size_t frames);
    const std::vector<StatsSummary>& each() const { return summaries_; }

  private:
    std::vector<StatsSummary> summaries_;
    std::size_t channels_;
    bool finiteOnly_;
    Figures figures_;
    std::vector<double> channel_; // one channel of a block, for its summary
};
