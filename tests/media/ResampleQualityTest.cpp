// What the resampler does to a signal, measured on tones written in the test as 24-bit
// stereo: a 1 kHz sine at -1 dBFS comes out within -130 dBFS (RMS of the error) of the
// ideal sine at the new rate, a 20 kHz tone within 0.05 dB of its level with nothing else
// left beside it, a tone above the new Nyquist frequency at least 120 dB down, and
// silence as zeros. Measured over the steady part (a quarter of a second in from each
// end, past the filter's start and tail); soxr takes its filter's delay out, so the
// ideal sine at output frame j is the input's sine at time j / outRate, unshifted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ResampleSignals.h"
#include "conv/FourChannelTransform.h"

namespace media_test {
namespace {

constexpr int kChannels = 2;
constexpr int kSampleBytes = 3;
constexpr double kSeconds = 2;
constexpr double kEdgeSeconds = 0.25;

struct Conversion {
    int32_t inRate;
    int32_t outRate;
};

std::string Name(const Conversion& c) {
    return std::to_string(c.inRate) + "_to_" + std::to_string(c.outRate);
}

// Both channels of a 24-bit stereo tone of `hz` at -1 dBFS resampled as `c` says, and the
// steady part's first and last output frame.
struct ResampledTone {
    Samples out;
    int64_t from = 0, to = 0;
    ResampledTone(const Conversion& c, double hz) {
        const auto frames = static_cast<int64_t>(kSeconds * c.inRate);
        const std::vector<uint8_t> in =
            PackedSignal(kSampleBytes, kChannels, frames, [&](int, int64_t i) {
                return Sine(MinusOneDbfs(), hz, c.inRate, static_cast<double>(i));
            });
        out = Resampled(in, kSampleBytes, kChannels, c.inRate, c.outRate);
        from = static_cast<int64_t>(kEdgeSeconds * c.outRate);
        to = static_cast<int64_t>(out.size() / kChannels) - from;
    }
};

// One figure of a measure, in the test's output and its XML report.
void Report(const std::string& what, double db) {
    std::printf("    %s: %.2f dB\n", what.c_str(), db);
    ::testing::Test::RecordProperty(what, std::to_string(db));
}

class ResampleSine : public ::testing::TestWithParam<Conversion> {};

TEST_P(ResampleSine, ErrorAgainstTheIdealSineIsAtLeast130DbBelowFullScale) {
    const Conversion c = GetParam();
    const ResampledTone tone(c, 1000);
    for (int channel = 0; channel < kChannels; ++channel) {
        const Samples got = Channel(tone.out, kChannels, channel, tone.from, tone.to);
        Samples ideal;
        for (int64_t j = tone.from; j < tone.to; ++j)
            ideal.push_back(Sine(MinusOneDbfs(), 1000, c.outRate, static_cast<double>(j)));
        const double error = Db(ErrorRms(got, ideal));
        Report(Name(c) + " 1 kHz error, channel " + std::to_string(channel + 1), error);
        EXPECT_LE(error, -130.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ResampleSine,
                         ::testing::Values(Conversion{96000, 48000}, Conversion{44100, 96000}),
                         [](const auto& info) { return Name(info.param); });

class ResampleHighTone : public ::testing::TestWithParam<Conversion> {};

TEST_P(ResampleHighTone, A20KHzToneKeepsItsLevelWithin005DbAndNothingBesideIt) {
    const Conversion c = GetParam();
    const ResampledTone tone(c, 20000);
    const ToneFit fit =
        FitTone(Channel(tone.out, kChannels, 0, tone.from, tone.to), 20000, c.outRate, tone.from);
    const double gain = Db(fit.amplitude / MinusOneDbfs());
    Report(Name(c) + " 20 kHz gain", gain);
    EXPECT_LE(std::abs(gain), 0.05);
    // What is not the tone (images, aliases, noise): 120 dB below it.
    const double rest = Db(fit.residualRms / (MinusOneDbfs() / std::sqrt(2.0)));
    Report(Name(c) + " 20 kHz, the rest against the tone", rest);
    EXPECT_LE(rest, -120.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResampleHighTone,
                         ::testing::Values(Conversion{96000, 48000}, Conversion{44100, 96000},
                                           Conversion{48000, 44100}),
                         [](const auto& info) { return Name(info.param); });

struct FoldCase {
    Conversion conversion;
    double hz;  // above the new rate's Nyquist frequency
};

class ResampleFold : public ::testing::TestWithParam<FoldCase> {};

TEST_P(ResampleFold, AToneAboveTheNewNyquistFrequencyIsAtLeast120DbDown) {
    const FoldCase f = GetParam();
    const ResampledTone tone(f.conversion, f.hz);
    // Everything the output holds is what folded back (or leaked): against the tone's RMS.
    const double level = Db(Rms(Channel(tone.out, kChannels, 0, tone.from, tone.to)) /
                            (MinusOneDbfs() / std::sqrt(2.0)));
    Report(Name(f.conversion) + " " + std::to_string(static_cast<int>(f.hz)) + " Hz folded", level);
    EXPECT_LE(level, -120.0);
}

INSTANTIATE_TEST_SUITE_P(Tones, ResampleFold,
                         ::testing::Values(FoldCase{{96000, 48000}, 30000},
                                           FoldCase{{96000, 48000}, 25000},
                                           FoldCase{{96000, 44100}, 23000}),
                         [](const auto& info) {
                             return Name(info.param.conversion) + "_" +
                                    std::to_string(static_cast<int>(info.param.hz)) + "Hz";
                         });

class ResampleSilence : public ::testing::TestWithParam<Conversion> {};

TEST_P(ResampleSilence, StaysDigitalSilenceAloneAndAfterATone) {
    const Conversion c = GetParam();
    const auto frames = static_cast<int64_t>(kSeconds * c.inRate);
    const Samples silent =
        Resampled(PackedSignal(kSampleBytes, kChannels, frames, [](int, int64_t) { return 0.0; }),
                  kSampleBytes, kChannels, c.inRate, c.outRate);
    ASSERT_FALSE(silent.empty());
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](double v) { return v == 0; }));

    // A second of tone, then a second of silence: zeros again once the filter's tail is
    // past (a quarter of a second).
    const Samples after = Resampled(
        PackedSignal(kSampleBytes, kChannels, frames,
                     [&](int, int64_t i) {
                         return i < frames / 2
                                    ? Sine(MinusOneDbfs(), 1000, c.inRate, static_cast<double>(i))
                                    : 0.0;
                     }),
        kSampleBytes, kChannels, c.inRate, c.outRate);
    const auto quiet = static_cast<size_t>((kSeconds / 2 + kEdgeSeconds) * c.outRate * kChannels);
    ASSERT_LT(quiet, after.size());
    EXPECT_TRUE(std::all_of(after.begin() + static_cast<ptrdiff_t>(quiet), after.end(),
                            [](double v) { return v == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Rates, ResampleSilence,
                         ::testing::Values(Conversion{96000, 48000}, Conversion{44100, 96000}),
                         [](const auto& info) { return Name(info.param); });

// The four-channel conversion mixes after resampling, on the 32-bit samples, with the
// kernels that mix any 32-bit input: two channels resampled instead of three (left, right
// and the mix), at a cost of the mix's rounding. Against the mix made first, at the full
// precision of the 24-bit samples, and resampled on its own, it differs by 2 of the 2^32
// steps of a 32-bit sample at most (-180 dBFS).
TEST(ResampleMix, TheMonoMixAfterResamplingIsTheMixResampledWithin2Steps) {
    const Conversion c{96000, 48000};
    const auto frames = static_cast<int64_t>(kSeconds * c.inRate);
    const auto left = [&](int64_t i) { return Sine(0.7, 1000, c.inRate, static_cast<double>(i)); };
    const auto right = [&](int64_t i) { return Sine(0.9, 3100, c.inRate, static_cast<double>(i)); };
    const std::vector<uint8_t> stereo = PackedSignal(
        kSampleBytes, 2, frames, [&](int ch, int64_t i) { return ch == 0 ? left(i) : right(i); });
    // The mix of the 24-bit samples, exactly, as 32-bit samples: (L + R) / 2 in 2^-24 steps.
    std::vector<uint8_t> mono(static_cast<size_t>(frames) * 4);
    for (int64_t i = 0; i < frames; ++i) {
        const auto sample = [&](int ch) {
            const uint8_t* p = stereo.data() + (i * 2 + ch) * 3;
            return static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) |
                                        (uint32_t{p[2]} << 24)) >>
                   8;
        };
        const auto mix = static_cast<uint32_t>((sample(0) + sample(1)) * 128);  // * 2^8 / 2
        for (int b = 0; b < 4; ++b)
            mono[static_cast<size_t>(i * 4 + b)] = static_cast<uint8_t>(mix >> (8 * b));
    }

    const Samples resampledStereo = Resampled(stereo, kSampleBytes, 2, c.inRate, c.outRate);
    const Samples mixFirst = Resampled(mono, 4, 1, c.inRate, c.outRate);
    const size_t outFrames = mixFirst.size();
    ASSERT_EQ(resampledStereo.size(), 2 * outFrames);
    // The resampled stereo as 32-bit samples, through the four-channel kernel (mono on 3 and 4).
    std::vector<uint8_t> buffer(outFrames * 16);
    for (size_t i = 0; i < 2 * outFrames; ++i) {
        const auto v =
            static_cast<uint32_t>(static_cast<int32_t>(resampledStereo[i] * 2147483648.0));
        for (int b = 0; b < 4; ++b) buffer[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    ASSERT_TRUE(conv::ExpandTo4ch(buffer.data(), outFrames, 4, {.ch34Row = conv::Mono}));
    const Samples fourChannels = S32AsDoubles(buffer);
    double worst = 0;
    for (size_t j = 0; j < outFrames; ++j)
        worst = std::max(worst, std::abs(fourChannels[4 * j + 2] - mixFirst[j]) * 2147483648.0);
    std::printf("    the mix after against the mix first: %.0f steps at most\n", worst);
    EXPECT_LE(worst, 2.0);
}

}  // namespace
}  // namespace media_test
