#include "stats/channel_summaries.h"

void ChannelSummaries::add(const double* interleaved, std::size_t frames) {
    const std::size_t channels = summaries_.size();
    if (channels == 1) {
        summaries_[0].add(interleaved, frames);
        return;
    }
    channel_.resize(frames);
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t f = 0; f < frames; ++f)
            channel_[f] = interleaved[f * channels + c];
        summaries_[c].add(channel_.data(), frames);
    }
}

// The levels follow "x > level ? x : level" from 0.0, which does not depend on the order
// of the samples: the level of all channels is the channels' own levels compared alike.
StatsSummary levelsOf(const std::vector<StatsSummary>& channels) {
    StatsSummary all;
    for (const StatsSummary& channel : channels) {
        all.highest = channel.highest > all.highest ? channel.highest : all.highest;
        all.lowest = channel.lowest < all.lowest ? channel.lowest : all.lowest;
    }
    return all;
}
