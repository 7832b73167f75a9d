// Plans and runs of packed samples that no WAV header describes (a decoded input), of 2, 3
// or 4 bytes a sample: the block size, the limit and the layout follow the frame's width,
// the block loop converts them into a file or any other target, and a WAV header of 32-bit
// samples is still refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MemoryTarget.h"
#include "TestKit.h"
#include "conv/FourChannelTransform.h"
#include "run/RunBlocks.h"
#include "run/RunPlan.h"

namespace {

using kit::Bytes;
using run_test::MemoryTarget;

// Names a layout by its address, which works because a layout function returns a reference to one
// shared object. The text makes a failed row readable; an address outside the four known layouts
// gives "other", so it matches no expected name.
const char* LayoutName(const OutputLayout* layout) {
    if (layout == &RiffLayout()) return "RIFF";
    if (layout == &Rf64Layout()) return "RF64";
    if (layout == &OpenRiffLayout()) return "open";
    if (layout == &GrowingLayout()) return "growing";
    return "other";
}

// Describes packed samples by channel count, bytes a sample and rate. The tables leave the rate at
// its default, and the check for 48000 in the plan relies on that.
PackedInput Packed(int16_t channels, int sampleBytes, int32_t freq = 48000) {
    return {{channels, sampleBytes}, freq};
}

// Gives a row's input to PlanPackedRun and compares the resulting plan with figures worked out by
// hand, so a change to the block size or to the RIFF limit must be carried into the table.
TEST(PackedPlan, BlocksLimitAndLayoutFollowTheFramesWidth) {
    const ConversionKind same = ConversionKind::SameChannels();
    const ConversionKind four = ConversionKind::FourChannels({});
    const int64_t k = kUnknownLength;
    // 32-bit stereo: the largest input whose output RIFF holds, 8 bytes a frame out (same
    // channels) or 16 (four channels).
    constexpr int64_t kLargestSame = 4294967256;
    // RIFF holds 0xFFFFFFFF - 38 = 4294967257 bytes of samples. At 16 bytes a frame that is
    // 268435453 whole frames, which are 2147483624 bytes at 8 bytes a frame of input. The
    // same-channels limit is that maximum rounded down to a multiple of 8.
    constexpr int64_t kLargestFour = 2147483624;
    struct Case {
        const char* name;
        ConversionKind kind;
        PackedInput input;
        // Bytes of input at hand, or kUnknownLength when the decoder cannot tell.
        int64_t available;
        // Counted in frames, not bytes; -1 sets no limit. In the one-second row the limit also
        // decides the layout: 6 GiB of input would overflow RIFF, but two blocks make 1 MiB of
        // output, so the plan succeeds even with PastRiff::Refuse.
        int64_t frameLimit;
        PastRiff pastRiff;
        const char* layout;
        // Whole input frames that fit in 262144 bytes: 32768 at 8 bytes a frame, 65536 at 4, and
        // 10922 at 24.
        int framesPerBlock;
        // A block ends on a frame boundary, so six channels read 10922 * 24 = 262128 bytes, 16
        // short of the full 262144.
        int blockReadBytes;
        // Room for a block after conversion. Four channels double a 32-bit stereo frame from 8 to
        // 16 bytes, so 32768 frames need 524288 bytes; with the same channels the size stays
        // 262144, even where a block reads less.
        size_t bufferBytes;
        // Input bytes, not output. In the last row 8191 blocks give 8191 * 524288 = 4294443008
        // bytes, which RIFF holds; one block more gives 4294967296, which is 39 too many.
        int64_t bytesToConvert;
        int16_t outChannels;
    } cases[] = {
        {"32-bit stereo", same, Packed(2, 4), 8000, -1, PastRiff::Rf64, "RIFF", 32768, 262144,
         262144, 8000, 2},
        {"32-bit stereo to four channels", four, Packed(2, 4), 8000, -1, PastRiff::Rf64, "RIFF",
         32768, 262144, 524288, 8000, 4},
        {"32-bit mono", same, Packed(1, 4), 4000, -1, PastRiff::Rf64, "RIFF", 65536, 262144, 262144,
         4000, 1},
        {"32-bit, six channels", same, Packed(6, 4), 24000, -1, PastRiff::Rf64, "RIFF", 10922,
         262128, 262144, 24000, 6},
        // A limit of one second takes the two blocks up to the first past 48000 frames.
        {"32-bit, a one-second limit", four, Packed(2, 4), int64_t{6} << 30, 48000,
         PastRiff::Refuse, "RIFF", 32768, 262144, 524288, 2 * 262144, 4},
        {"32-bit, the largest RIFF output", same, Packed(2, 4), kLargestSame, -1, PastRiff::Rf64,
         "RIFF", 32768, 262144, 262144, kLargestSame, 2},
        {"32-bit, one frame more", same, Packed(2, 4), kLargestSame + 8, -1, PastRiff::Rf64, "RF64",
         32768, 262144, 262144, kLargestSame + 8, 2},
        {"32-bit to four channels, the largest RIFF output", four, Packed(2, 4), kLargestFour, -1,
         PastRiff::Rf64, "RIFF", 32768, 262144, 524288, kLargestFour, 4},
        {"32-bit to four channels, one frame more", four, Packed(2, 4), kLargestFour + 8, -1,
         PastRiff::Rf64, "RF64", 32768, 262144, 524288, kLargestFour + 8, 4},
        // A length the decoder does not know: to the end into RIFF that can become RF64, or,
        // refusing RF64, cut at the last whole block RIFF holds (8191 four-channel blocks).
        {"32-bit of unknown length", four, Packed(2, 4), k, -1, PastRiff::Rf64, "growing", 32768,
         262144, 524288, k, 4},
        {"32-bit of unknown length, refusing", four, Packed(2, 4), k, -1, PastRiff::Refuse, "RIFF",
         32768, 262144, 524288, int64_t{8191} * 262144, 4},
    };
    for (const Case& c : cases) {
        RunPlan plan;
        const Result result =
            PlanPackedRun(c.kind, c.input, c.available, c.frameLimit, plan, c.pastRiff);
        // The fields below describe a run only if planning succeeded, so a refused row ends the
        // test here.
        ASSERT_EQ(result.outcome, Outcome::Done) << c.name;
        EXPECT_STREQ(LayoutName(plan.layout), c.layout) << c.name;
        EXPECT_EQ(plan.framesPerBlock, c.framesPerBlock) << c.name;
        EXPECT_EQ(plan.blockReadBytes, c.blockReadBytes) << c.name;
        EXPECT_EQ(plan.kind.BufferBytes(), c.bufferBytes) << c.name;
        EXPECT_EQ(plan.BytesToConvert(), c.bytesToConvert) << c.name;
        EXPECT_EQ(plan.format.outChannels, c.outChannels) << c.name;
        EXPECT_EQ(plan.format.freq, 48000) << c.name;
        // Packed samples have no header before them, so they start at byte 0, and there is no
        // header to claim a length, hence the -1 below.
        EXPECT_EQ(plan.sampleDataStart, 0) << c.name;
        EXPECT_EQ(plan.claimedBytes, -1) << c.name;
    }
}

// The rows share a plain length and no limit, which leaves the sample width, channel count and
// rate as grounds for refusal.
TEST(PackedPlan, RefusesWhatTheTransformsDoNotTake) {
    const ConversionKind same = ConversionKind::SameChannels();
    const ConversionKind four = ConversionKind::FourChannels({});
    struct Case {
        const char* name;
        ConversionKind kind;
        PackedInput input;
        Outcome outcome;
        // Compared exactly, even when empty. Rate 0 shares its outcome with a wrong width, so the
        // detail is what tells the two apart.
        const char* detail;
    } cases[] = {
        {"5 bytes a sample", same, Packed(2, 5), Outcome::UnsupportedWidth, ""},
        {"1 byte a sample", same, Packed(2, 1), Outcome::UnsupportedWidth, ""},
        {"no channels", same, Packed(0, 4), Outcome::BadChannelCount, ""},
        {"mono to four channels", four, Packed(1, 4), Outcome::FourChannelNeedsStereo, ""},
        {"rate 0", same, Packed(2, 4, 0), Outcome::UnsupportedWidth, "sample rate 0"},
    };
    for (const Case& c : cases) {
        RunPlan plan;
        // No PastRiff is passed, so this call also uses the parameter's default.
        const Result result = PlanPackedRun(c.kind, c.input, 8000, -1, plan);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.detail, c.detail) << c.name;
    }
}

// Of 16- and 24-bit samples the packed plan is the plan of a WAV header that claims no
// length, at every size.
TEST(PackedPlan, EqualsTheWavPlanOfTheSameFrame) {
    for (const int bits : {16, 24}) {
        for (const bool fourChannel : {false, true}) {
            const ConversionKind kind =
                fourChannel ? ConversionKind::FourChannels({}) : ConversionKind::SameChannels();
            StreamFacts facts;
            // The frame size is bits / 4 because stereo has two samples of bits / 8 bytes: 4 bytes
            // at 16 bits, 6 at 24.
            facts.format = {1,
                            std::nullopt,
                            44100,
                            2,
                            static_cast<int16_t>(bits / 4),
                            static_cast<int16_t>(bits)};
            facts.dataChunkFound = true;
            // The sizes run from nothing, through one that splits a frame (1000 bytes are 166
            // frames of 24-bit stereo and 4 bytes over), to one past 32 bits and one not known at
            // all.
            for (const int64_t available :
                 {int64_t{0}, int64_t{1000}, int64_t{3} << 30, int64_t{5} << 30, kUnknownLength}) {
                for (const PastRiff pastRiff : {PastRiff::Rf64, PastRiff::Refuse}) {
                    const std::string what = std::to_string(bits) + "-bit" +
                                             (fourChannel ? " to four channels" : "") + ", " +
                                             std::to_string(available) + " bytes";
                    RunPlan wav;
                    RunPlan packed;
                    const Result wavResult = PlanRun(kind, facts, available, 50000, wav, pastRiff);
                    // The same frame as in facts, stated as bytes a sample instead of bits; the
                    // rate must be given because Packed defaults to 48000.
                    const Result packedResult = PlanPackedRun(kind, Packed(2, bits / 8, 44100),
                                                              available, 50000, packed, pastRiff);
                    // Outcomes are compared before plans, so a size that one planner refuses and
                    // the other accepts fails here.
                    ASSERT_EQ(packedResult.outcome, wavResult.outcome) << what;
                    // Both planners refused at this point, so there are no plans to compare.
                    if (!wavResult.Ok()) continue;
                    // Pointer equality is enough, as the layouts are shared objects.
                    EXPECT_EQ(packed.layout, wav.layout) << what;
                    EXPECT_EQ(packed.blockReadBytes, wav.blockReadBytes) << what;
                    EXPECT_EQ(packed.bytesLeft, wav.bytesLeft) << what;
                    EXPECT_EQ(packed.BytesToConvert(), wav.BytesToConvert()) << what;
                    EXPECT_EQ(packed.PlannedDataBytes(), wav.PlannedDataBytes()) << what;
                    EXPECT_EQ(packed.cutWhereRiffEnds, wav.cutWhereRiffEnds) << what;
                }
            }
        }
    }
}

// 32-bit samples convert from a decoder only: a WAV header of them is refused as before.
TEST(PackedPlan, AWavHeaderOf32BitSamplesIsStillRefused) {
    StreamFacts facts;
    // A consistent header: 2 channels of 4 bytes make the frame size of 8, so the width of 32 bits
    // is what gets it refused.
    facts.format = {1, std::nullopt, 48000, 2, 8, 32};
    facts.dataChunkFound = true;
    for (const bool fourChannel : {false, true}) {
        RunPlan plan;
        const ConversionKind kind =
            fourChannel ? ConversionKind::FourChannels({}) : ConversionKind::SameChannels();
        EXPECT_EQ(PlanRun(kind, facts, 8000, -1, plan).outcome, Outcome::UnsupportedWidth);
    }
    // Choosing the input gives another outcome than planning does: UnsupportedFormat here,
    // UnsupportedWidth above.
    EXPECT_EQ(InputSelectionOutcome(facts.format).outcome, Outcome::UnsupportedFormat);
}

// What the four-channel conversion makes of 32-bit stereo frames: the transforms' reference.
Bytes FourChannelsOf(const Bytes& stereo32, const conv::FourChannelOptions& options) {
    // Rounds down, so bytes after the last whole 8-byte frame are left out of the result.
    const size_t frames = stereo32.size() / 8;
    // The expansion works in place: the stereo frames go to the front of a buffer already sized
    // for 16 bytes a frame, and the reference spreads them over the whole of it.
    Bytes out(16 * frames);
    std::copy(stereo32.begin(), stereo32.begin() + static_cast<long>(8 * frames), out.begin());
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(conv::ExpandTo4chReference(out.data(), frames, 4, options));
    return out;
}

// Returns the file's bytes. A file that cannot be opened gives an empty result, just as an empty
// file does, so callers must check the contents.
Bytes ReadAll(const std::string& path) {
    Bytes bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return bytes;
}

// A 32-bit stereo run from memory into a real file, block after block and with the next
// block read ahead, in each conversion.
struct FileRunCase {
    std::string name;
    bool fourChannel;
    // Read only when fourChannel is set; the same-channels cases leave it at its defaults.
    conv::FourChannelOptions options;
    bool readAhead;
};

class PackedFileRun : public testing::TestWithParam<FileRunCase> {};

TEST_P(PackedFileRun, WritesEveryFrameIntoAValidFile) {
    const FileRunCase& c = GetParam();
    // Two whole blocks, a short one and half a frame, which is dropped.
    const Bytes samples = kit::RandomBytes(2 * 262144 + 8 * 1001 + 4, 32);
    // The input is 532300 bytes; without the 4 of the half frame it is 532296, or 66537 frames.
    const Bytes frames(samples.begin(), samples.end() - 4);
    wav::MemorySource source(samples.data(), samples.size());
    const ConversionKind kind =
        c.fourChannel ? ConversionKind::FourChannels(c.options) : ConversionKind::SameChannels();
    RunPlan plan;
    ASSERT_TRUE(
        PlanPackedRun(kind, Packed(2, 4, 96000), static_cast<int64_t>(samples.size()), -1, plan)
            .Ok());

    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char folder[] = "/tmp/packed_run_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string output = std::string(folder) + "/out.wav";
    // Declared outside the block so that the result outlives the OutputFile, which is destroyed
    // before the file is read back.
    Result ended;
    {
        OutputFile file;
        ASSERT_TRUE(file.Create(output, *plan.layout, plan.format).Ok());
        ASSERT_TRUE(file.Place(std::nullopt, std::nullopt).Ok());
        const WorkBuffer buffer(plan.kind.BufferBytes());
        ConversionStats stats;
        RunHooks hooks;
        // The hooks hold a pointer, so stats must live until RunBlocks returns.
        hooks.stats = &stats;
        hooks.readAhead = c.readAhead;
        ended = RunBlocks(source, file, plan, buffer, hooks);
        EXPECT_EQ(stats.framesWritten, 2 * 32768 + 1001);
        // Counts the dropped half frame too: 532300 bytes read, though the frames written stand
        // for 532296.
        EXPECT_EQ(stats.bytesRead, static_cast<int64_t>(samples.size()));
    }
    const Bytes written = ReadAll(output);
    ::unlink(output.c_str());
    ::rmdir(folder);
    EXPECT_EQ(ended.outcome, Outcome::Converted);
    kit::ExpectOutputHeader(written, c.fourChannel ? 4 : 2, 96000);
    const Bytes expected = c.fourChannel ? FourChannelsOf(frames, c.options) : frames;
    // Compared inside EXPECT_TRUE so that a failure prints this short message instead of the
    // bytes.
    EXPECT_TRUE(kit::DataChunk(written) == expected) << "the samples differ";
}

// The last argument names each test. GoogleTest accepts letters, digits and underscores there and
// needs the names to differ, so a new case must keep to that.
INSTANTIATE_TEST_SUITE_P(
    BothConversions, PackedFileRun,
    testing::Values(
        FileRunCase{"same_channels", false, {}, false},
        FileRunCase{"same_channels_read_ahead", false, {}, true},
        FileRunCase{"four_channels_stereo", true, {false, conv::Stereo}, false},
        FileRunCase{
            "four_channels_mono_inverted_ch12_silent", true, {true, conv::MonoInverted}, true},
        FileRunCase{"four_channels_mono_inverted2", true, {false, conv::MonoInverted2}, false}),
    kit::ParamName);

// A length limit counts output frames of 32-bit input as of any other: the run ends after
// the first block that passes it.
TEST(PackedMemoryRun, EndsAfterTheFirstBlockPastTheLimit) {
    // Four blocks of 32768 frames, so two are still unread when the limit stops the run.
    const Bytes samples = kit::RandomBytes(4 * 262144, 33);
    for (const bool fourChannel : {false, true}) {
        const conv::FourChannelOptions options{false, conv::Mono};
        const ConversionKind kind =
            fourChannel ? ConversionKind::FourChannels(options) : ConversionKind::SameChannels();
        RunPlan plan;
        // The limit of 40000 falls inside the second block: 32768 frames are too few, 65536 pass
        // it. That block is still converted whole.
        ASSERT_TRUE(
            PlanPackedRun(kind, Packed(2, 4), static_cast<int64_t>(samples.size()), 40000, plan)
                .Ok());
        wav::MemorySource source(samples.data(), samples.size());
        MemoryTarget target;
        const WorkBuffer buffer(plan.kind.BufferBytes());
        EXPECT_EQ(RunBlocks(source, target, plan, buffer, {}).outcome, Outcome::Converted);
        const Bytes read(samples.begin(), samples.begin() + 2 * 262144);
        const Bytes expected = fourChannel ? FourChannelsOf(read, options) : read;
        EXPECT_TRUE(target.data == expected) << (fourChannel ? "four channels" : "same channels");
        // MemoryTarget keeps the sizes from the last SetDataBytes call, so this checks that the
        // header was brought up to the final size: 524288 bytes, or 1048576 for four channels.
        EXPECT_EQ(target.dataBytes, expected.size());
        // The same in both conversions, since a frame counts once however many channels it has.
        EXPECT_EQ(target.frames, 65536u);
    }
}

}  // namespace
