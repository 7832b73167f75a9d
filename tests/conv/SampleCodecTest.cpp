#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ByteHelpers.h"
#include "conv/SampleCodec.h"

namespace {

using conv::RealToSample32;
using conv::Sample24ToReal;
using conv_test::Hex;

TEST(Sample24ToReal, ScalesBytesToSixteenBitSteps) {
    struct Case {
        uint8_t bytes[3];
        double expected;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x80}, -32768.0},
        {{0xFF, 0xFF, 0x7F}, 32767.99609375},
        {{0xFF, 0xFF, 0xFF}, -0.00390625},
        {{0x00, 0x01, 0x00}, 1.0},
        {{0x01, 0x00, 0x00}, 0.00390625},
        {{0x00, 0x00, 0x00}, 0.0},
        {{0x56, 0x34, 0x12}, 0x123456 / 256.0},
        {{0xBA, 0xDC, 0xFE}, (0xFEDCBA - 0x1000000) / 256.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sample24ToReal(c.bytes), c.expected) << Hex(c.bytes, 3);
    }
}

TEST(RealToSample32, ClampsThenRoundsHalvesAwayFromZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double justBelowHalf = 0.5 - std::ldexp(1.0, -54);  // largest double below 0.5
    struct Case {
        double x;
        int32_t expected;
    };
    const Case cases[] = {
        {2147483647.5 / 65536, 2147483647},
        {2147483646.5 / 65536, 2147483647},
        {2147483646.25 / 65536, 2147483646},
        {32768.0, 2147483647},
        {-32768.0, INT32_MIN},
        {-32767.99999, -2147483647},
        {-40000.0, INT32_MIN},
        {0.0, 0},
        {-0.0, 0},
        {justBelowHalf / 65536, 0},
        {-justBelowHalf / 65536, 0},
        {std::nextafter(2.5, 0.0) / 65536, 2},
        {std::nextafter(-2.5, 0.0) / 65536, -2},
        {1.0 / 512, 128},
        {-1.0 / 512, -128},
        {0.5 / 65536, 1},
        {2.5 / 65536, 3},
        {-0.5 / 65536, -1},
        {-2.5 / 65536, -3},
        {1.25 / 65536, 1},
        {-1.75 / 65536, -2},
        {inf, 2147483647},
        {-inf, INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, 2147483647},
        {-1e300, INT32_MIN},
    };
    for (const Case& c : cases) {
        uint8_t out[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        const auto bits = static_cast<uint32_t>(c.expected);
        const uint8_t expectedBytes[4] = {
            static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
        EXPECT_EQ(RealToSample32(out, c.x), c.expected) << "x = " << c.x;
        EXPECT_EQ(Hex(out, 4), Hex(expectedBytes, 4)) << "x = " << c.x;
        EXPECT_EQ(out[4], 0xEE) << "wrote past 4 bytes for x = " << c.x;
    }
}

TEST(RealToSample32, StoresLittleEndian) {
    uint8_t out[4];
    RealToSample32(out, 0x12345678 / 65536.0);
    EXPECT_EQ(Hex(out, 4), "78 56 34 12");
    RealToSample32(out, -32768.0);
    EXPECT_EQ(Hex(out, 4), "00 00 00 80");
}

// Every 24-bit sample comes back as itself in the upper three bytes.
TEST(SampleCodec, EveryTwentyFourBitValueRoundTrips) {
    uint32_t mismatches = 0;
    for (uint32_t v = 0; v < (1u << 24); ++v) {
        const uint8_t in[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                               static_cast<uint8_t>(v >> 16)};
        uint8_t out[4];
        const int32_t value = RealToSample32(out, Sample24ToReal(in));
        const bool ok = static_cast<uint32_t>(value) == (v << 8) && out[0] == 0 &&
                        out[1] == in[0] && out[2] == in[1] && out[3] == in[2];
        if (!ok && ++mismatches <= 5) {
            ADD_FAILURE() << "24-bit " << Hex(in, 3) << " -> " << Hex(out, 4);
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
