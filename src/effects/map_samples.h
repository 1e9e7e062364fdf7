#pragma once

#include "wav/samples.h"

#include <utility>

// y[i] = f(x[i]) for every sample: into a new buffer when the caller keeps the input,
// in place when the caller hands it over (the same values, half the memory).
template <class F> Samples mapSamples(const Samples& in, F f) {
    Samples out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = f(in[i]);
    return out;
}

template <class F> Samples mapSamples(Samples&& in, F f) {
    for (double& x : in)
        x = f(x);
    return std::move(in);
}
