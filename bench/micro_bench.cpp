// In-process timings of the reader, the statistics report and each effect on ten
// minutes of samples, beside the floors they are measured against: one in-order
// summing pass (the least an exact sum can cost) and one read+write pass into a new
// buffer (the least any effect can cost). Set WAVFX_BENCH_INPUT to a WAV file to time
// the reader too.
#include "effects/effects.h"
#include "sound_file/loading.h"
#include "stats/stats_summary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

// The first call fills 600 × 44100 = 26,460,000 samples and later calls return the same ones. The
// benchmarks call it before their timed loop, so making the input is never part of a timing.
const Samples& tenMinutes() {
    static const Samples samples = [] {
        Samples x(std::size_t(600 * 44100));
        // A fixed seed gives the same input on each run, so timings of two builds can be compared.
        std::minstd_rand generator(1);
        std::uniform_real_distribution<double> uniform(-0.9, 0.9);
        for (double& v : x)
            v = uniform(generator);
        return x;
    }();
    return samples;
}

void BM_FloorSumPass(benchmark::State& state) {
    const Samples& x = tenMinutes();
    for (auto _ : state) {
        double sum = 0.0;
        for (double v : x)
            sum += v;
        // Keeps the sum in use; without it the optimizer could drop the whole pass.
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FloorCopyPass(benchmark::State& state) {
    const Samples& x = tenMinutes();
    for (auto _ : state) {
        // Made and freed inside the timed loop, so the floor includes the allocation, as
        // runEffect's timings do.
        Samples y(x);
        benchmark::DoNotOptimize(y.data());
    }
}

void BM_ReadFile(benchmark::State& state) {
    const char* path = std::getenv("WAVFX_BENCH_INPUT");
    if (!path) {
        state.SkipWithError("WAVFX_BENCH_INPUT not set");
        return;
    }
    for (auto _ : state) {
        wavfx::ReadResult read = wavfx::loadSound(path);
        benchmark::DoNotOptimize(read.samples.data());
    }
}

void BM_Statistics(benchmark::State& state) {
    const Samples& x = tenMinutes();
    for (auto _ : state)
        benchmark::DoNotOptimize(summarize(x));
}

// The effect is a template parameter so that each lambda is called directly, with its extra
// arguments already bound. The result is freed within the iteration, which keeps these timings
// comparable with BM_FloorCopyPass.
template <class Effect> void runEffect(benchmark::State& state, Effect effect) {
    const Samples& x = tenMinutes();
    for (auto _ : state) {
        Samples y = effect(x);
        benchmark::DoNotOptimize(y.data());
    }
}

void BM_RemoveDc(benchmark::State& s) {
    runEffect(s, [](const Samples& x) { return removeDc(x); });
}
void BM_Normalize(benchmark::State& s) {
    runEffect(s, [](const Samples& x) { return normalize(x, 0.0); });
}
void BM_Amplify(benchmark::State& s) {
    runEffect(s, [](const Samples& x) { return amplify(x, 0.5); });
}
void BM_Reverse(benchmark::State& s) {
    runEffect(s, [](const Samples& x) { return reverse(x); });
}
void BM_Echo(benchmark::State& s) {
    runEffect(s, [](const Samples& x) { return echo(x, {}); });
}
void BM_ChangeSpeed(benchmark::State& s) {
    runEffect(s, [](const Samples& x) { return changeSpeed(x, 1.5); });
}
void BM_RandomSnips(benchmark::State& s) {
    // The random source is made anew from the same seed in each iteration, rather than carried on
    // from the one before.
    runEffect(s, [](const Samples& x) { return randomSnips(x, {}, seededRandomInt(1)); });
}

} // namespace

// Milliseconds suit passes over 26 million samples better than the library's default of
// nanoseconds.
BENCHMARK(BM_FloorSumPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorCopyPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveDc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Amplify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Echo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeSpeed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomSnips)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
