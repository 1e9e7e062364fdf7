#include "stats/channel_summaries.h"

void ChannelSummaries::add(const double* interleaved, std::size_t frames) {
    const std::size_t channels = channels_;
    if (summaries_.size() == 1) {
        summaries_[0].add(interleaved, frames * channels);
        return;
    }
    channel_.resize(frames);
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t f = 0; f < frames; ++f)
            channel_[f] = interleaved[f * channels + c];
        summaries_[c].add(channel_.data(), frames);
    }
}
