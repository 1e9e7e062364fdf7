#include "effects/soxr_run.h"

#include <soxr.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

unsigned long recipeOf(int quality) {
    static const unsigned long recipes[] = {SOXR_QQ, SOXR_LQ, SOXR_MQ, SOXR_HQ, SOXR_VHQ};
    return recipes[std::clamp(quality, 0, kVeryHighQuality)];
}

class SoxrRun : public EffectRun {
  public:
    SoxrRun(std::uint64_t n, double inRate, double outRate, std::uint64_t length, int quality)
        : n_(std::size_t(n)), length_(length) {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t q = soxr_quality_spec(recipeOf(quality), 0);
        // One thread: the same bits on every machine.
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        soxr_ = soxr_create(inRate, outRate, 1, &error, &io, &q, &runtime);
        if (error)
            throw wavfx::SettingRefused(std::string("libsoxr cannot resample: ") + error);
    }
    ~SoxrRun() override { soxr_delete(soxr_); }
    SoxrRun(const SoxrRun&) = delete;
    SoxrRun& operator=(const SoxrRun&) = delete;

    std::uint64_t length() const override { return length_; }

    void flow(std::size_t, std::size_t count, double* y, SoundSource& sound) override {
        std::size_t done = 0;
        while (done < count) {
            size_t made = 0;
            if (read_ < n_) {
                // As much of what the source holds from here as there is, up to a chunk: a
                // source of many channels holds only a few frames of each.
                const SoundSpan span = sound.cover(read_, std::min(n_, read_ + kAtLeast));
                const std::size_t to = std::min({n_, span.end, read_ + kChunk});
                size_t taken = 0;
                check(soxr_process(soxr_, span.data + (read_ - span.first), to - read_, &taken,
                                   y + done, count - done, &made));
                read_ += taken;
            } else if (!drained_) {
                // The input is over: what the filter still holds.
                check(soxr_process(soxr_, nullptr, 0, nullptr, y + done, count - done, &made));
                drained_ = made == 0;
            } else {
                std::fill(y + done, y + count, 0.0);
                made = count - done;
            }
            done += made;
        }
    }

  private:
    // A resampler that failed gives no samples to pass off as its result.
    static void check(soxr_error_t error) {
        if (error)
            throw wavfx::SettingRefused(std::string("libsoxr failed: ") + error);
    }

    static constexpr std::size_t kChunk = 4096, kAtLeast = 64;
    std::size_t n_;
    std::uint64_t length_;
    soxr_t soxr_ = nullptr;
    std::size_t read_ = 0;
    bool drained_ = false;
};

} // namespace

std::unique_ptr<EffectRun> soxrRun(std::uint64_t n, double inRate, double outRate,
                                   std::uint64_t length, int quality) {
    return std::make_unique<SoxrRun>(n, inRate, outRate, length, quality);
}
