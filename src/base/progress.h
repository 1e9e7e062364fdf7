#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

// Told how far a long step is, as the part done (above 0, up to 1), after each stretch
// of its work.
using Progress = std::function<void(double)>;

// The samples of a stretch between two reports: a few milliseconds of work, so that
// telling costs nothing that shows.
constexpr std::size_t kProgressSamples = std::size_t(1) << 20;

// Does `step(from, count)` over [0, total) a stretch of kProgressSamples at a time, in
// order, telling `progress` (when given) the part done after each. `step` returns how
// many it did; fewer than it was asked ends the work. Returns how many were done.
template <class Step>
std::size_t inStretches(std::size_t total, const Progress& progress, Step step) {
    std::size_t done = 0;
    while (done < total) {
        const std::size_t want = std::min(kProgressSamples, total - done);
        const std::size_t did = step(done, want);
        done += did;
        if (progress && did > 0)
            progress(double(done) / double(total));
        if (did < want)
            break;
    }
    return done;
}
