// Outputs of another rate or more channels than their conversion makes: which rate an input
// is written at; the plan of silent channels (the header's channels, the block's buffer, the
// 4 GiB threshold at the wider frame) and of a resampled input (every length in the
// resampler's frames, the length limit too); and the block loop, which reads the resampler
// and widens the frames, block after block or read ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MemoryTarget.h"
#include "TestKit.h"
#include "conv/FourChannelTransform.h"
#include "media/Resampler.h"
#include "run/RunBlocks.h"
#include "run/RunPlan.h"

namespace {

using kit::Bytes;
using run_test::MemoryTarget;

TEST(OutputRate, TakesTheRateAskedForOrTheHighestOfTheInputsFamilyAtMostTheLimit) {
    using R = OutputShape::Rate;
    struct Case {
        OutputShape::Rate rate;
        int32_t hz, in, out;
    };
    const Case cases[] = {
        {R::Input, 0, 96000, 96000},
        {R::Exactly, 48000, 96000, 48000},
        {R::Exactly, 48000, 44100, 48000},
        {R::Exactly, 48000, 48000, 48000},
        {R::AtMost, 96000, 88200, 88200},
        {R::AtMost, 96000, 176400, 88200},
        {R::AtMost, 96000, 192000, 96000},
        {R::AtMost, 96000, 96000, 96000},
        {R::AtMost, 96000, 44100, 44100},  // below the limit: as it is
        {R::AtMost, 96000, 384000, 96000},
        {R::AtMost, 96000, 352800, 88200},
        {R::AtMost, 48000, 176400, 44100},
        {R::AtMost, 50000, 96000, 48000},   // the limit of no family
        {R::AtMost, 20000, 88200, 11025},   // down to the family's odd rate
        {R::AtMost, 10000, 44100, 6000},    // the 44.1 kHz family has no whole rate that low
        {R::AtMost, 96000, 100000, 96000},  // of neither family: the highest of both
        {R::AtMost, 90000, 100000, 88200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputRate({c.rate, c.hz}, c.in), c.out)
            << "limit " << c.hz << ", input " << c.in;
}

StreamFacts Facts(int16_t channels, int bits, int32_t rate, uint32_t dataSize = 0) {
    StreamFacts facts;
    facts.format = {1,
                    std::nullopt,
                    rate,
                    channels,
                    static_cast<int16_t>(channels * bits / 8),
                    static_cast<int16_t>(bits)};
    facts.dataChunkFound = true;
    facts.dataSize = dataSize;
    facts.sampleDataStart = 44;
    return facts;
}

const char* LayoutName(const OutputLayout* layout) {
    if (layout == &RiffLayout()) return "RIFF";
    if (layout == &Rf64Layout()) return "RF64";
    return "other";
}

TEST(ShapedPlan, SilentChannelsWidenTheOutputFrameNotTheBlock) {
    const ConversionKind same = ConversionKind::SameChannels();
    const ConversionKind four = ConversionKind::FourChannels({});
    // 24-bit stereo into 8 channels: 32 bytes a frame out; RIFF holds 134217726 of them.
    constexpr int64_t kLargest24To8 = 134217726 * 6;
    struct Case {
        const char* name;
        ConversionKind kind;
        StreamFacts facts;
        int16_t channels;
        int64_t available;
        const char* layout;
        int16_t outChannels;
        size_t bufferBytes;
        int blockReadBytes;
    } cases[] = {
        {"stereo into 8", same, Facts(2, 24, 48000), 8, 6000, "RIFF", 8, 1048576, 196608},
        {"four into 8", four, Facts(2, 24, 48000), 8, 6000, "RIFF", 8, 1048576, 196608},
        {"four into 5", four, Facts(2, 16, 48000), 5, 4000, "RIFF", 5, 655360, 131072},
        {"mono into 32", same, Facts(1, 16, 48000), 32, 2000, "RIFF", 32, 8388608, 131072},
        {"its own count", four, Facts(2, 24, 48000), 4, 6000, "RIFF", 4, 524288, 196608},
        {"8 at RIFF's end", same, Facts(2, 24, 48000), 8, kLargest24To8, "RIFF", 8, 1048576,
         196608},
        {"8, one frame more", same, Facts(2, 24, 48000), 8, kLargest24To8 + 6, "RF64", 8, 1048576,
         196608},
    };
    for (const Case& c : cases) {
        RunPlan plan;
        ASSERT_TRUE(PlanRun(c.kind, c.facts, c.available, -1, plan, PastRiff::Rf64,
                            OutputSink::File, {.channels = c.channels})
                        .Ok())
            << c.name;
        EXPECT_STREQ(LayoutName(plan.layout), c.layout) << c.name;
        EXPECT_EQ(plan.format.outChannels, c.outChannels) << c.name;
        EXPECT_EQ(plan.format.FrameBytes(), c.outChannels * 4) << c.name;
        EXPECT_EQ(plan.BufferBytes(), c.bufferBytes) << c.name;
        EXPECT_EQ(plan.blockReadBytes, c.blockReadBytes) << c.name;
        EXPECT_EQ(plan.PlannedDataBytes(),
                  c.available / plan.kind.Input().Bytes() * c.outChannels * 4)
            << c.name;
        EXPECT_FALSE(plan.resampled) << c.name;
    }
}

TEST(ShapedPlan, FewerChannelsThanTheConversionMakesAreRefused) {
    struct Case {
        ConversionKind kind;
        StreamFacts facts;
        int16_t channels;
        const char* detail;
    } cases[] = {
        {ConversionKind::SameChannels(), Facts(6, 16, 48000), 2,
         "the conversion makes 6 channels, more than the 2 asked for"},
        {ConversionKind::FourChannels({}), Facts(2, 24, 48000), 3,
         "the conversion makes 4 channels, more than the 3 asked for"},
    };
    for (const Case& c : cases) {
        RunPlan plan;
        const Result result = PlanRun(c.kind, c.facts, 6000, -1, plan, PastRiff::Rf64,
                                      OutputSink::File, {.channels = c.channels});
        EXPECT_EQ(result.outcome, Outcome::BadChannelCount);
        EXPECT_EQ(result.detail, c.detail);
    }
}

TEST(ShapedPlan, AResampledInputIsPlannedInTheResamplersFrames) {
    const OutputShape to48k{OutputShape::Rate::Exactly, 48000};
    // 24-bit stereo at 96 kHz: a million frames claimed, more bytes after them (tags).
    const StreamFacts facts = Facts(2, 24, 96000, 6000000);
    RunPlan plan;
    ASSERT_TRUE(PlanRun(ConversionKind::FourChannels({}), facts, 6000100, 96000, plan,
                        PastRiff::Rf64, OutputSink::File, to48k)
                    .Ok());
    ASSERT_TRUE(plan.resampled);
    EXPECT_EQ(plan.resampled->rate, 96000);
    EXPECT_EQ(plan.resampled->frame.sampleBytes, 3);
    EXPECT_EQ(plan.resampled->sampleDataStart, 44);
    EXPECT_EQ(plan.resampled->bytes, 6000000);
    EXPECT_EQ(plan.format.freq, 48000);
    EXPECT_EQ(plan.format.outChannels, 4);
    EXPECT_EQ(plan.kind.Input().sampleBytes, 4);
    EXPECT_EQ(plan.sampleDataStart, 0);
    EXPECT_EQ(plan.claimedBytes, 500000 * 8);  // the resampler's frames of the claim
    EXPECT_EQ(plan.bytesLeft, 500000 * 8);
    EXPECT_EQ(plan.limitFrames, 48000);  // a second at the new rate
    EXPECT_EQ(plan.blockReadBytes, 32768 * 8);
    EXPECT_EQ(plan.BytesToConvert(), 2 * 32768 * 8);
    EXPECT_TRUE(plan.lengthKnown);
    const ConversionStats stats = PlannedStats(plan, 6000100);
    EXPECT_EQ(stats.resampledFrom, 96000);
    EXPECT_EQ(stats.readFrameBytes, 8);
    EXPECT_EQ(stats.availableBytes, media::ResampledFrames(1000016, 96000, 48000) * 8);

    // The same rate: no resampler, the plan of the input's own samples.
    RunPlan same;
    ASSERT_TRUE(PlanRun(ConversionKind::FourChannels({}), Facts(2, 24, 48000, 6000000), 6000100,
                        96000, same, PastRiff::Rf64, OutputSink::File, to48k)
                    .Ok());
    EXPECT_FALSE(same.resampled);
    EXPECT_EQ(same.bytesLeft, 6000000);
    EXPECT_EQ(same.kind.Input().sampleBytes, 3);
}

TEST(ShapedPlan, TheFourGibThresholdCountsTheResampledOutput) {
    // 44.1 kHz 24-bit stereo to 96 kHz: 246625073 frames make the largest RIFF output of 8
    // bytes a frame (536870907 frames), one more passes it; at its own rate the same input
    // is less than 2 GiB out.
    constexpr int64_t kLargest = 246625073 * 6;
    const OutputShape to96k{OutputShape::Rate::Exactly, 96000};
    struct Case {
        int64_t available;
        PastRiff pastRiff;
        Outcome outcome;
        const char* layout;
    } cases[] = {
        {kLargest, PastRiff::Rf64, Outcome::Done, "RIFF"},
        {kLargest + 6, PastRiff::Rf64, Outcome::Done, "RF64"},
        {kLargest + 6, PastRiff::Refuse, Outcome::OutputTooLarge, ""},
    };
    for (const Case& c : cases) {
        RunPlan plan;
        const Result result = PlanRun(ConversionKind::SameChannels(), Facts(2, 24, 44100),
                                      c.available, -1, plan, c.pastRiff, OutputSink::File, to96k);
        ASSERT_EQ(result.outcome, c.outcome) << c.available;
        if (result.Ok()) {
            EXPECT_STREQ(LayoutName(plan.layout), c.layout) << c.available;
        }
    }
    RunPlan stream;
    ASSERT_TRUE(PlanRun(ConversionKind::SameChannels(), Facts(2, 24, 44100), kUnknownLength, -1,
                        stream, PastRiff::Rf64, OutputSink::File, to96k)
                    .Ok());
    EXPECT_EQ(stream.resampled->bytes, kUnknownLength);
    EXPECT_EQ(stream.bytesLeft, kUnknownLength);
    EXPECT_FALSE(stream.lengthKnown);
}

// 44 bytes of header, then 24-bit stereo at 96 kHz: a sine on the left, another on the right.
Bytes Input96k(int64_t frames) {
    Bytes bytes(44, 0xAB);
    for (int64_t i = 0; i < frames; ++i) {
        for (const double hz : {1000.0, 2500.0}) {
            const auto v = static_cast<int32_t>(std::lrint(
                std::sin(2 * 3.141592653589793 * hz * static_cast<double>(i) / 96000) * 6e6));
            for (int b = 0; b < 3; ++b) bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
        }
    }
    return bytes;
}

struct ResampledRunCase {
    std::string name;
    bool fourChannel;
    int16_t channels;
    bool readAhead;
};

class ResampledRun : public testing::TestWithParam<ResampledRunCase> {};

// What the block loop writes of a resampled input is the resampler's output, through the
// conversion and widened by silent channels: three blocks and a short one of it.
TEST_P(ResampledRun, WritesTheResampledSamplesThroughTheConversion) {
    const ResampledRunCase& c = GetParam();
    constexpr int64_t kFrames = 3 * 65536 + 1001;
    const Bytes input = Input96k(kFrames);
    const conv::FourChannelOptions options{false, conv::MonoInverted};
    const ConversionKind kind =
        c.fourChannel ? ConversionKind::FourChannels(options) : ConversionKind::SameChannels();
    StreamFacts facts = Facts(2, 24, 96000, static_cast<uint32_t>(kFrames * 6));
    RunPlan plan;
    ASSERT_TRUE(PlanRun(kind, facts, static_cast<int64_t>(input.size()) - 44, -1, plan,
                        PastRiff::Rf64, OutputSink::File,
                        {OutputShape::Rate::Exactly, 48000, c.channels})
                    .Ok());
    wav::MemorySource source(input.data(), input.size());
    MemoryTarget target;
    ConversionStats stats = PlannedStats(plan, static_cast<int64_t>(input.size()) - 44);
    RunHooks hooks;
    hooks.stats = &stats;
    hooks.readAhead = c.readAhead;
    // The conversion's own buffer: the loop widens it for silent channels itself.
    const WorkBuffer buffer(kind.BufferBytes());
    ASSERT_EQ(RunBlocks(source, target, plan, buffer, hooks).outcome, Outcome::Converted);

    // The resampler's output on its own, then the conversion and the silent channels.
    wav::MemorySource again(input.data(), input.size());
    std::string error;
    auto resampler = media::Resampler::Create(again, {2, 3, 96000, 44, kFrames * 6}, 48000, error);
    ASSERT_NE(resampler, nullptr) << error;
    const int64_t outFrames = media::ResampledFrames(kFrames, 96000, 48000);
    const int outChannels = std::max<int>(c.channels, c.fourChannel ? 4 : 2);
    Bytes expected(static_cast<size_t>(outFrames * outChannels * 4));
    ASSERT_EQ(resampler->ReadAt(0, expected.data(), static_cast<size_t>(outFrames * 8)),
              outFrames * 8);
    if (c.fourChannel) {
        ASSERT_TRUE(conv::ExpandTo4chReference(expected.data(), static_cast<size_t>(outFrames), 4,
                                               options));
    }
    const int own = c.fourChannel ? 4 : 2;
    for (int64_t f = outFrames; f-- > 0;) {
        std::copy_n(expected.begin() + f * own * 4, own * 4,
                    expected.begin() + f * outChannels * 4);
        std::fill_n(expected.begin() + f * outChannels * 4 + own * 4, (outChannels - own) * 4, 0);
    }
    EXPECT_TRUE(target.data == expected) << "the samples differ";
    EXPECT_EQ(target.frames, static_cast<uint64_t>(outFrames));
    EXPECT_EQ(stats.framesWritten, outFrames);
    EXPECT_EQ(stats.bytesRead, outFrames * 8);
    EXPECT_FALSE(stats.inputEndedEarly);
}

INSTANTIATE_TEST_SUITE_P(Conversions, ResampledRun,
                         testing::Values(ResampledRunCase{"same_channels", false, 0, false},
                                         ResampledRunCase{"same_into_8_read_ahead", false, 8, true},
                                         ResampledRunCase{"four_channels_read_ahead", true, 0,
                                                          true},
                                         ResampledRunCase{"four_into_8", true, 8, false}),
                         kit::ParamName);

// A silent-channel run of the input's own rate: the conversion's frames, then zeros.
TEST(ShapedRun, SilentChannelsFollowTheConversionsOwnInEveryFrame) {
    const Bytes samples = kit::RandomBytes(3 * 196608 + 6 * 77, 41);
    for (const bool readAhead : {false, true}) {
        const conv::FourChannelOptions options{true, conv::Mono};
        auto facts = Facts(2, 24, 48000);
        facts.sampleDataStart = 0;
        RunPlan fromStart;
        ASSERT_TRUE(PlanRun(ConversionKind::FourChannels(options), facts,
                            static_cast<int64_t>(samples.size()), -1, fromStart, PastRiff::Rf64,
                            OutputSink::File, {.channels = 6})
                        .Ok());
        wav::MemorySource source(samples.data(), samples.size());
        MemoryTarget target;
        RunHooks hooks;
        hooks.readAhead = readAhead;
        const WorkBuffer buffer(ConversionKind::FourChannels(options).BufferBytes());
        ASSERT_EQ(RunBlocks(source, target, fromStart, buffer, hooks).outcome, Outcome::Converted);
        const size_t frames = samples.size() / 6;
        Bytes four(frames * 16);
        std::copy(samples.begin(), samples.end(), four.begin());
        ASSERT_TRUE(conv::ExpandTo4chReference(four.data(), frames, 3, options));
        Bytes expected;
        for (size_t f = 0; f < frames; ++f) {
            expected.insert(expected.end(), four.begin() + 16 * f, four.begin() + 16 * (f + 1));
            expected.insert(expected.end(), 8, 0);
        }
        EXPECT_TRUE(target.data == expected) << (readAhead ? "read ahead" : "serial");
        EXPECT_EQ(target.frames, frames);
    }
}

}  // namespace
