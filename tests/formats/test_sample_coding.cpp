#include "formats/sample_coding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Integers for every width: the nearest step (ties to even), clipped to the range, not
// a number as 0, each clipped or not-a-number sample counted; the same whether a sample
// is taken with its neighbour or alone (an odd count).
TEST(Quantize, RoundsToNearestAndClipsCountingEach) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int bits;
        std::vector<double> x;
        std::vector<std::int64_t> steps; // the integer before it is moved to the top bits
        std::uint64_t clipped;
    };
    const Case cases[] = {
        {16,
         {0.5, -1.0, 1.0, 32767.0 / 32768, 2.5 / 32768, 3.5 / 32768, -0.0, -2.5 / 32768, nan},
         {16384, -32768, 32767, 32767, 2, 4, 0, -2, 0},
         2},
        {8, {1e300, -inf, inf, 0.4 / 128, 0.6 / 128}, {127, -128, 127, 0, 1}, 3},
        {24, {-1.0 - 1.0 / (1 << 23), 0.25, 8388606.5 / 8388608}, {-8388608, 2097152, 8388606}, 1},
        {32, {-1.0, 1.0, 0.5 + 0.5 / 2147483648.0}, {-2147483648LL, 2147483647, 1073741824}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> out(c.x.size());
        EXPECT_EQ(wavfx::quantize(c.x.data(), c.x.size(), c.bits, out.data()), c.clipped) << c.bits;
        for (std::size_t i = 0; i < c.x.size(); ++i)
            EXPECT_EQ(out[i], std::int32_t(std::uint32_t(c.steps[i]) << (32 - c.bits)))
                << c.bits << "-bit, sample " << i;
        // One at a time: the same.
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            std::int32_t one = 0;
            wavfx::quantize(&c.x[i], 1, c.bits, &one);
            EXPECT_EQ(one, out[i]) << c.bits << "-bit, alone, sample " << i;
        }
    }
}

} // namespace
