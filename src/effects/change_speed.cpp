// Change speed: read the sound at `rate` samples per output sample, interpolating
// linearly and wrapping around its end.
//   m = trunc(n / rate); pos advances by rate before each read, modulo n;
//   y[i] = x[k] + (x[k+1] - x[k]) * (pos - k), k = floor(pos), x[n] taken as x[0].
// The position accumulates step by step, so its rounding errors are part of the result.
#include "effects/effects.h"

#include <cmath>
#include <new>

namespace {

std::size_t outputLength(std::size_t n, double rate) {
    const double quotient = double(n) / rate;
    // Rate 0 (an infinite quotient) and an empty sound at rate 0 (NaN) give nothing.
    if (!std::isfinite(quotient) || quotient < 1.0)
        return 0;
    if (quotient >= double(Samples().max_size()))
        throw std::bad_array_new_length();
    return static_cast<std::size_t>(quotient);
}

// The wrapped position fmod(pos + rate, size) for 0 <= pos < size. Where the sum s is
// below 2 * size the remainder is s itself or s - size, and that subtraction is exact,
// so the bits are fmod's without its cost.
double advance(double pos, double rate, double size) {
    const double s = pos + rate;
    if (s < size)
        return s;
    const double wrapped = s - size;
    return wrapped < size ? wrapped : std::fmod(s, size);
}

} // namespace

Samples changeSpeed(const Samples& in, double rate) {
    const std::size_t n = in.size();
    Samples out(outputLength(n, rate));
    const double size = double(n);
    double pos = 0.0;
    for (double& y : out) {
        pos = advance(pos, rate, size);
        const auto k = static_cast<std::size_t>(pos);
        const std::size_t k1 = k + 1 == n ? 0 : k + 1;
        y = in[k] + (in[k1] - in[k]) * (pos - double(k));
    }
    return out;
}
