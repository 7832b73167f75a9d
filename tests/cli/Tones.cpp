/*
 * Synthesizes WAV input for resampling checks and measures the result: TonesWav builds the signal,
 * FramesAt predicts the resampled length and DifferenceDb scores one 32-bit sample run against
 * another.
 */
#include "Tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace cli_test {

kit::Bytes TonesWav(const Tones& t) {
    const auto frames = static_cast<size_t>(std::llround(t.seconds * t.rate));
    const int bytes = t.bits / 8;
    // Four sines sum to 4 at most, so peaks stay within 0.7 of full scale and q fits its width.
    const double scale = std::ldexp(1.0, t.bits - 1) * 0.7 / 4;
    kit::Bytes samples;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < t.channels; ++c) {
            double v = 0;
            for (const double hz : {997.0, 5003.0, 9007.0, 12007.0})
                v += std::sin(2 * 3.141592653589793 * (hz + 101 * c) * static_cast<double>(i) /
                              t.rate);
            const auto q = static_cast<int32_t>(std::lrint(v * scale));
            for (int b = 0; b < bytes; ++b) samples.push_back(static_cast<uint8_t>(q >> (8 * b)));
        }
    }
    const kit::Format format{.channels = static_cast<uint16_t>(t.channels),
                             .rate = static_cast<uint32_t>(t.rate),
                             .bits = static_cast<uint16_t>(t.bits)};
    return kit::PlainWav(format, samples);
}

double DifferenceDb(const kit::Bytes& a, const kit::Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    const size_t n = std::min(a.size(), b.size()) / 4;
    double sum = 0;
    for (size_t i = n / 10; i < n - n / 10; ++i) {
        const double d = static_cast<double>(static_cast<int32_t>(kit::Le32(a, 4 * i))) -
                         static_cast<int32_t>(kit::Le32(b, 4 * i));
        sum += d * d;
    }
    // The divisor 4 * 2^30 * 2^30 is full scale, 2^31, squared. Equal runs give minus infinity,
    // which passes an upper bound; empty runs give 0.
    return n == 0 ? 0
                  : 10 * std::log10(sum / static_cast<double>(n - n / 10 * 2) /
                                    (4.0 * (1u << 30) * (1u << 30)));
}

int64_t FramesAt(int64_t frames, int64_t from, int64_t to) {
    // Adding half the divisor rounds: 1 frame from 2 to 1 is (2 + 2) / 4 = 1.
    return (2 * frames * to + from) / (2 * from);
}

}  // namespace cli_test
