#include "stats/channel_summaries.h"

#include <cmath>

void ChannelSummaries::add(const double* interleaved, std::size_t frames) {
    const std::size_t channels = channels_;
    const bool one = summaries_.size() == 1; // all samples together, or one channel
    if (one && levelsOnly_) {
        summaries_[0].addLevels(interleaved, frames * channels, finiteOnly_);
        return;
    }
    if (one && !finiteOnly_) {
        summaries_[0].add(interleaved, frames * channels);
        return;
    }
    // Each summary's samples, in order: one channel's, or all of them; the finite ones
    // alone with finiteOnly.
    const std::size_t stride = one ? 1 : channels, count = one ? frames * channels : frames;
    for (std::size_t c = 0; c < summaries_.size(); ++c) {
        channel_.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const double x = interleaved[i * stride + c];
            if (!finiteOnly_ || std::isfinite(x))
                channel_.push_back(x);
        }
        if (levelsOnly_)
            summaries_[c].addLevels(channel_.data(), channel_.size(), false);
        else
            summaries_[c].add(channel_.data(), channel_.size());
    }
}
