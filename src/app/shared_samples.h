#pragma once

#include "base/samples.h"
#include "stats/stats_summary.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

// Samples that can be handed on without a copy: the samples as read, which the processed
// samples are too until the first effect. Read as a sample vector; replaced whole. They
// may carry their summary, taken as they were read, for the effects that measure them;
// it goes with them when they are replaced.
class SharedSamples {
  public:
    SharedSamples() : samples_(std::make_shared<const Samples>()) {}

    SharedSamples& operator=(Samples samples) {
        samples_ = std::make_shared<const Samples>(std::move(samples));
        summary_.reset();
        return *this;
    }
    // The samples with their summary.
    void assign(Samples samples, const StatsSummary& summary) {
        *this = std::move(samples);
        summary_ = summary;
    }
    // Their summary, when it was given with them.
    const StatsSummary* summary() const { return summary_ ? &*summary_ : nullptr; }
    void clear() { *this = Samples(); }

    operator const Samples&() const { return *samples_; }
    // For another holder of the same samples.
    const std::shared_ptr<const Samples>& shared() const { return samples_; }

    std::size_t size() const { return samples_->size(); }
    bool empty() const { return samples_->empty(); }

  private:
    std::shared_ptr<const Samples> samples_;
    std::optional<StatsSummary> summary_;
};
