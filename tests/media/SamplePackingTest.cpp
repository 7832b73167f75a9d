// Float samples to 32-bit integers: full scale at both ends, clipping beyond, rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "media/SamplePacking.h"

namespace {

TEST(ClipToS32, FullScaleBeyondAndBetween) {
    const double lsb = 1.0 / 2147483648.0;
    const struct {
        double in;
        int32_t out;
    } cases[] = {
        {0.0, 0},
        {0.5, 1 << 30},
        {-0.5, -(1 << 30)},
        {1.0, INT32_MAX},  // 2^31 has no integer: the largest one
        {-1.0, INT32_MIN},
        {1.0 - lsb, INT32_MAX},
        {-1.0 + lsb, -INT32_MAX},
        {1.0 - 3 * lsb, INT32_MAX - 2},
        {1.5, INT32_MAX},
        {-1.5, INT32_MIN},
        {1e300, INT32_MAX},
        {-1e300, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::nan(""), 0},
        {0.5 * lsb, 0},  // halfway: to the even one
        {1.5 * lsb, 2},
        {-2.5 * lsb, -2},
        {0.4 * lsb, 0},
        {0.6 * lsb, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::ClipToS32(c.in), c.out) << "sample " << c.in;
    }
}

}  // namespace
