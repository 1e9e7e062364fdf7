// Random snips: 300 passes, each drawing a start s in 1..n and appending the snip
// x[s .. s+length) reps - 1 times when it fits inside the sound; snips that would run
// past the end add nothing. Sample 0 never starts a snip. An empty sound, or snips as
// long as the sound or longer, give an empty result.
#include "effects/effects.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int kPasses = 300;

} // namespace

Samples randomSnips(const Samples& in, const SnipParams& params, const RandomInt& randomInt) {
    // Starts are drawn as int: a sound longer than INT_MAX samples (13.5 hours) has its
    // snips drawn from its first INT_MAX samples.
    const int n = static_cast<int>(std::min<std::size_t>(in.size(), INT_MAX));
    const int length = params.length;
    if (n == 0 || length < 1 || length >= n || params.reps < 2)
        return {};

    std::vector<int> starts;
    starts.reserve(kPasses);
    for (int pass = 0; pass < kPasses; ++pass) {
        const int s = randomInt(1, n);
        if (s <= n - length)
            starts.push_back(s);
    }

    const std::size_t copies = std::size_t(params.reps - 1);
    Samples out(starts.size() * copies * std::size_t(length));
    double* y = out.data();
    for (const int s : starts)
        for (std::size_t r = 0; r < copies; ++r)
            y = std::copy(in.begin() + s, in.begin() + s + length, y);
    return out;
}
