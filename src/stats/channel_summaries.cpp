#include "stats/channel_summaries.h"

#include <cmath>

void ChannelSummaries::add(const double* interleaved, std::size_t frames) {
    const std::size_t channels = channels_;
    if (summaries_.size() == 1 && !finiteOnly_) {
        summaries_[0].add(interleaved, frames * channels);
        return;
    }
    if (summaries_.size() == 1) {
        channel_.clear();
        for (std::size_t i = 0; i < frames * channels; ++i)
            if (std::isfinite(interleaved[i]))
                channel_.push_back(interleaved[i]);
        summaries_[0].add(channel_.data(), channel_.size());
        return;
    }
    for (std::size_t c = 0; c < channels; ++c) {
        channel_.clear();
        for (std::size_t f = 0; f < frames; ++f) {
            const double x = interleaved[f * channels + c];
            if (!finiteOnly_ || std::isfinite(x))
                channel_.push_back(x);
        }
        summaries_[c].add(channel_.data(), channel_.size());
    }
}
