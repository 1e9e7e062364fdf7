// Remove DC: y[i] = x[i] - mean(x), the mean summed in sample order.
#include "effects/effects.h"

#include "stats/measures.h"

Samples removeDc(const Samples& in) {
    const double offset = getDCoffset(in);
    Samples out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = in[i] - offset;
    return out;
}
