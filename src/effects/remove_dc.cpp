// Remove DC: y[i] = x[i] - mean(x), the mean summed in sample order.
#include "effects/effects.h"
#include "effects/map_samples.h"

#include "stats/measures.h"

namespace {

template <class In> Samples removeDcOf(In&& in) {
    const double offset = getDCoffset(in);
    return mapSamples(std::forward<In>(in), [offset](double x) { return x - offset; });
}

} // namespace

Samples removeDc(const Samples& in) { return removeDcOf(in); }
Samples removeDc(Samples&& in) { return removeDcOf(std::move(in)); }
