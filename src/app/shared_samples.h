#pragma once

#include "wav/samples.h"

#include <cstddef>
#include <memory>
#include <utility>

// Samples that can be handed on without a copy: the samples as read, which the processed
// samples are too until the first effect. Read as a sample vector; replaced whole.
class SharedSamples {
  public:
    SharedSamples() : samples_(std::make_shared<const Samples>()) {}

    SharedSamples& operator=(Samples samples) {
        samples_ = std::make_shared<const Samples>(std::move(samples));
        return *this;
    }
    void clear() { *this = Samples(); }

    operator const Samples&() const { return *samples_; }
    // For another holder of the same samples.
    const std::shared_ptr<const Samples>& shared() const { return samples_; }

    std::size_t size() const { return samples_->size(); }
    bool empty() const { return samples_->empty(); }

  private:
    std::shared_ptr<const Samples> samples_;
};
