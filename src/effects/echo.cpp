// Echo: three delayed, damped copies mixed into the sound, no feedback.
//   d = floor(delayMs * 0.001 * 44100), E = count * d, length n + 2E,
//   y[i] = ((x[i] + g1 x[i-d]) + g2 x[i-2d]) + g3 x[i-3d]
// with g1 = damp, g2 = damp * damp, g3 = pow(damp, 3), x taken as 0.0 outside the
// sound, and an echo term that has not started yet adding +0.0.
#include "effects/effects.h"

#include <cmath>

Samples echo(const Samples& in, const EchoParams& params) {
    const std::size_t n = in.size();
    const double delay = std::floor(params.delayMs * 0.001 * kSampleRate);
    const double span = params.count * delay;
    const auto d = static_cast<std::size_t>(delay);
    const std::size_t length = n + 2 * static_cast<std::size_t>(span);
    const double g1 = params.damp;
    const double g2 = params.damp * params.damp;
    const double g3 = std::pow(params.damp, 3.0);

    // The dry sound padded with silence to the full length.
    const auto dry = [&](std::size_t j) { return j < n ? in[j] : 0.0; };
    Samples out(length);
    for (std::size_t i = 0; i < length; ++i) {
        double v = dry(i);
        v += i >= d ? dry(i - d) * g1 : 0.0;
        v += i >= 2 * d ? dry(i - 2 * d) * g2 : 0.0;
        v += i >= 3 * d ? dry(i - 3 * d) * g3 : 0.0;
        out[i] = v;
    }
    return out;
}
