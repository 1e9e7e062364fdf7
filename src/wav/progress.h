#pragma once

#include <cstddef>
#include <functional>

// Told how far a long step is, as the part done (above 0, up to 1), after each stretch
// of its work.
using Progress = std::function<void(double)>;

// The samples of a stretch between two reports: a few milliseconds of work, so that
// telling costs nothing that shows.
constexpr std::size_t kProgressSamples = std::size_t(1) << 20;
