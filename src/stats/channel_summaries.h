#pragma once

#include "stats/stats_summary.h"

#include <cstddef>
#include <vector>

// The statistics summary of each channel of a sound whose frames come interleaved, a
// block at a time: each channel's figures are those of its samples alone, in order.
class ChannelSummaries {
  public:
    explicit ChannelSummaries(std::size_t channels) : summaries_(channels) {}

    // Adds `frames` interleaved frames that follow those already added.
    void add(const double* interleaved, std::size_t frames);
    const std::vector<StatsSummary>& each() const { return summaries_; }

  private:
    std::vector<StatsSummary> summaries_;
    std::vector<double> channel_; // one channel of a block, for its summary
};

// The highest and lowest level of several channels together, as one summary of all their
// samples would find them (the other figures are left empty).
StatsSummary levelsOf(const std::vector<StatsSummary>& channels);
