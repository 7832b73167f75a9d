// Float samples to 32-bit integers: full scale at both ends, clipping beyond, rounding; and
// 24-bit samples packed into 3 bytes, exactly as many as they take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

// Each count up to a few samples past a store's width: the bytes are the samples' upper
// three, little-endian, and the byte after the last sample is never touched.
TEST(PackS24, EveryCountGivesItsBytesAndNoneMore) {
    for (size_t count = 0; count <= 9; ++count) {
        std::vector<int32_t> samples(count);
        for (size_t i = 0; i < count; ++i)
            samples[i] = static_cast<int32_t>(0x80A1B2C3u - 0x01020304u * static_cast<uint32_t>(i));
        std::vector<uint8_t> out(3 * count + 4, 0xEE);
        media::PackS24(samples.data(), count, out.data());
        for (size_t i = 0; i < count; ++i) {
            const auto v = static_cast<uint32_t>(samples[i]);
            EXPECT_EQ(out[3 * i], static_cast<uint8_t>(v >> 8)) << count << " " << i;
            EXPECT_EQ(out[3 * i + 1], static_cast<uint8_t>(v >> 16)) << count << " " << i;
            EXPECT_EQ(out[3 * i + 2], static_cast<uint8_t>(v >> 24)) << count << " " << i;
        }
        for (size_t b = 3 * count; b < out.size(); ++b) EXPECT_EQ(out[b], 0xEE) << count;
    }
}

}  // namespace
