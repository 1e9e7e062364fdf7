// Reverse: y[i] = x[n - 1 - i].
#include "effects/effects.h"

#include <algorithm>

namespace {

class ReverseRun : public EffectRun {
  public:
    explicit ReverseRun(std::uint64_t n) : n_(n) {}
    std::uint64_t length() const override { return n_; }
    void flow(std::size_t from, std::size_t count, double* y, SoundSource& sound) override {
        // Result sample from mirrors input sample n - 1 - from, so end is one past it. With n =
        // 10, from = 0 and count = 4, this covers [6, 10) and writes samples 9, 8, 7, 6; the next
        // call covers input ending at 6. from + count must not exceed n, or end - count wraps.
        const std::size_t end = std::size_t(n_) - from;
        const SoundSpan span = sound.cover(end - count, end);
        const double* x = span.data + (end - span.first);
        for (std::size_t i = 0; i < count; ++i)
            y[i] = *--x;
    }

  private:
    std::uint64_t n_;
};

} // namespace

// The moment before sample p is the one after sample n - 1 - p.
const EffectHandler reverseEffect(
    "reverse", "the samples from the last to the first", {}, Reading::Backwards, Measure::None,
    [](auto n, auto, auto&, auto*) { return runOf<ReverseRun>(n); },
    [](auto p, auto n, auto, auto&) -> std::optional<std::uint64_t> { return n - p; }, true);

Samples reverse(const Samples& in) { return applyEffect(reverseEffect, {}, in); }
