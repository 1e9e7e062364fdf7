/*
 * Feeds a block of interleaved samples to one summary per channel, or to a single summary, by a
 * route that depends on the figures asked for. The mean walks the block in place with a stride,
 * and a lone summary mostly reads it directly. The other cases first gather each summary's samples
 * in channel_.
 */
#include "stats/channel_summaries.h"

#include <cmath>

void ChannelSummaries::add(const double* interleaved, std::size_t frames) {
    const std::size_t channels = channels_;
    const bool one = summaries_.size() == 1; // all samples together, or one channel
    // Each summary's samples, in order: one channel's, or all of them.
    const std::size_t stride = one ? 1 : channels, count = one ? frames * channels : frames;
    if (figures_ == Figures::Mean) {
        for (std::size_t c = 0; c < summaries_.size(); ++c)
            summaries_[c].addToMean(interleaved + c, count, stride, finiteOnly_);
        return;
    }
    if (one && figures_ == Figures::Levels) {
        summaries_[0].addLevels(interleaved, count, finiteOnly_);
        return;
    }
    if (one && !finiteOnly_) {
        summaries_[0].add(interleaved, count);
        return;
    }
    // The finite ones alone with finiteOnly.
    for (std::size_t c = 0; c < summaries_.size(); ++c) {
        channel_.clear();
        for (std::size_t i = 0; i < count; ++i) {
            // With two channels, i = 3 and c = 1 read index 7, the second sample of the fourth
            // frame.
            const double x = interleaved[i * stride + c];
            if (!finiteOnly_ || std::isfinite(x))
                channel_.push_back(x);
        }
        if (figures_ == Figures::Levels)
            summaries_[c].addLevels(channel_.data(), channel_.size(), false);
        else
            summaries_[c].add(channel_.data(), channel_.size());
    }
}
