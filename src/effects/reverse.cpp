// Reverse: y[i] = x[n - 1 - i].
#include "effects/effects.h"

Samples reverse(const Samples& in) {
    const std::size_t n = in.size();
    Samples out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[n - 1 - i];
    return out;
}
