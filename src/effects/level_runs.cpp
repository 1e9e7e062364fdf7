#include "effects/level_runs.h"

#include <algorithm>

namespace {

template <class Map> class MapRun : public EffectRun {
  public:
    MapRun(std::uint64_t n, Map map) : n_(n), map_(map) {}
    std::uint64_t length() const override { return n_; }
    void flow(std::size_t from, std::size_t count, double* y, SoundSource& sound) override {
        const SoundSpan span = sound.cover(from, from + count);
        const double* x = span.data + (from - span.first);
        for (std::size_t i = 0; i < count; ++i)
            y[i] = map_(x[i]);
    }
    bool anyOrder() const override { return true; }

  private:
    std::uint64_t n_;
    Map map_;
};

template <class Map> std::unique_ptr<EffectRun> mapRun(std::uint64_t n, Map map) {
    return std::make_unique<MapRun<Map>>(n, map);
}

} // namespace

std::unique_ptr<EffectRun> offsetRun(std::uint64_t n, double offset) {
    return mapRun(n, [offset](double x) { return x - offset; });
}

std::unique_ptr<EffectRun> scaleRun(std::uint64_t n, std::optional<double> gain) {
    if (!gain)
        return mapRun(n, [](double x) { return x; });
    return mapRun(n, [gain = *gain](double x) { return x * gain; });
}
