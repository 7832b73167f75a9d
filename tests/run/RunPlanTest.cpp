// Which layout a run's output gets, and how much it converts, decided before anything is
// written: RIFF up to the largest output its 32-bit sizes hold, RF64 (or a refusal) past it
// for a file, RIFF with room for ds64 for a stream input, RIFF that says "to the end" on a
// pipe and when asked for, a stream cut where RIFF ends when RF64 is refused; length limits
// of any size.
#include <gtest/gtest.h>

#include "run/RunPlan.h"

namespace {

StreamFacts Stereo(int bits, uint32_t dataSize = 0) {
    StreamFacts facts;
    facts.format = {
        1, std::nullopt, 48000, 2, static_cast<int16_t>(bits / 4), static_cast<int16_t>(bits)};
    facts.dataChunkFound = true;
    facts.dataSize = dataSize;
    return facts;
}

const char* LayoutName(const OutputLayout* layout) {
    if (layout == &RiffLayout()) return "RIFF";
    if (layout == &Rf64Layout()) return "RF64";
    if (layout == &OpenRiffLayout()) return "open";
    if (layout == &GrowingLayout()) return "growing";
    return "other";
}

// The largest sample data of whole 32-bit samples that RIFF's sizes hold, and the inputs
// that come closest to it: 16-bit stereo widened to 8 bytes a frame, 24-bit stereo to 16.
constexpr int64_t kLargest16 = 2147483628;     // 536870907 frames, 4294967256 bytes out
constexpr int64_t kLargest24To4 = 1610612718;  // 268435453 frames, 4294967248 bytes out

TEST(RunPlan, RiffUpToItsLargestOutputThenRf64ForAFileAndGrowingForAStream) {
    const ConversionKind same = ConversionKind::SameChannels();
    const ConversionKind four = ConversionKind::FourChannels({});
    struct Case {
        const char* name;
        ConversionKind kind;
        StreamFacts facts;
        int64_t available;
        int64_t frameLimit;
        PastRiff pastRiff;
        Outcome outcome;
        const char* layout;
        int64_t bytesToConvert;
    };
    const int64_t k = kUnknownLength;
    const Case cases[] = {
        {"16-bit, the largest RIFF output", same, Stereo(16), kLargest16, -1, PastRiff::Rf64,
         Outcome::Done, "RIFF", kLargest16},
        {"16-bit, one frame more", same, Stereo(16), kLargest16 + 4, -1, PastRiff::Rf64,
         Outcome::Done, "RF64", kLargest16 + 4},
        {"16-bit, one frame more, refused", same, Stereo(16), kLargest16 + 4, -1, PastRiff::Refuse,
         Outcome::OutputTooLarge, "", 0},
        {"16-bit, the largest RIFF output, refusing", same, Stereo(16), kLargest16, -1,
         PastRiff::Refuse, Outcome::Done, "RIFF", kLargest16},
        {"24-bit to four channels, the largest RIFF output", four, Stereo(24), kLargest24To4, -1,
         PastRiff::Rf64, Outcome::Done, "RIFF", kLargest24To4},
        {"24-bit to four channels, one frame more", four, Stereo(24), kLargest24To4 + 6, -1,
         PastRiff::Rf64, Outcome::Done, "RF64", kLargest24To4 + 6},
        // The data size claims fewer bytes than the file holds: the claim is planned.
        {"a data size that fits, in a longer file", four, Stereo(24, kLargest24To4),
         int64_t{3} << 30, -1, PastRiff::Rf64, Outcome::Done, "RIFF", kLargest24To4},
        // A stream is converted to its end (or to what its header claims) into RIFF that
        // can become RF64; refusing RF64, it is cut at the last whole block RIFF holds (8191
        // four-channel blocks), also when its header claims more.
        {"a stream", four, Stereo(24), k, -1, PastRiff::Rf64, Outcome::Done, "growing", k},
        {"a stream, refusing", four, Stereo(24), k, -1, PastRiff::Refuse, Outcome::Done, "RIFF",
         1610416128},
        {"a stream that claims 2 GiB", four, Stereo(24, 0x7FFFF000), k, -1, PastRiff::Rf64,
         Outcome::Done, "growing", 0x7FFFF000},
        {"a stream that claims 2 GiB, refusing", four, Stereo(24, 0x7FFFF000), k, -1,
         PastRiff::Refuse, Outcome::Done, "RIFF", 1610416128},
        {"a stream that claims 2 GiB, same channels", same, Stereo(16, 0x7FFFF000), k, -1,
         PastRiff::Rf64, Outcome::Done, "RIFF", 0x7FFFF000},
        // A limit that keeps the output small keeps it RIFF; one past 2^31 frames is
        // planned exactly; one past the input lets all of it through.
        {"a one-second limit", four, Stereo(24), int64_t{6} << 30, 48000, PastRiff::Refuse,
         Outcome::Done, "RIFF", 2 * 196608},
        {"a limit of 3e9 frames", same, Stereo(16), int64_t{20} << 30, 3000000000, PastRiff::Rf64,
         Outcome::Done, "RF64", 12000034816},
        {"a limit of 1e9 seconds at 2^31 - 1 Hz", same, Stereo(16), int64_t{20} << 30,
         int64_t{1000000000} * INT32_MAX, PastRiff::Rf64, Outcome::Done, "RF64", int64_t{20} << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunPlan plan;
        const Result result = PlanRun(c.kind, c.facts, c.available, c.frameLimit, plan, c.pastRiff);
        EXPECT_EQ(static_cast<int>(result.outcome), static_cast<int>(c.outcome));
        if (!result.Ok()) continue;
        EXPECT_STREQ(LayoutName(plan.layout), c.layout);
        EXPECT_EQ(plan.BytesToConvert(), c.bytesToConvert);
        EXPECT_LE(plan.BytesToConvert(), plan.bytesLeft);
        EXPECT_EQ(plan.limitFrames, c.frameLimit);
    }
}

// Past RIFF's sizes, or with a length that no header can state: what the sink and the
// choice for long outputs make of the header. A pipe never gets RF64, and a header
// written once says "to the end" where the length is not known.
TEST(RunPlan, PastRiffTheSinkAndTheChoiceSayWhichLayout) {
    const ConversionKind same = ConversionKind::SameChannels();
    const int64_t k = kUnknownLength;
    const int64_t past = kLargest16 + 4;
    struct Case {
        const char* name;
        StreamFacts facts;
        int64_t available;
        PastRiff pastRiff;
        OutputSink sink;
        Outcome outcome;
        const char* layout;
        int64_t plannedDataBytes;
    };
    const Case cases[] = {
        {"a file past RIFF, open", Stereo(16), past, PastRiff::Open, OutputSink::File,
         Outcome::Done, "open", 2 * past},
        {"a file past RIFF to a pipe", Stereo(16), past, PastRiff::Rf64, OutputSink::Pipe,
         Outcome::Done, "open", 2 * past},
        {"a file past RIFF to a pipe, refusing", Stereo(16), past, PastRiff::Refuse,
         OutputSink::Pipe, Outcome::OutputTooLarge, "", 0},
        {"a file past RIFF to standard output on a file", Stereo(16), past, PastRiff::Rf64,
         OutputSink::RegularStream, Outcome::Done, "RF64", 2 * past},
        {"... open", Stereo(16), past, PastRiff::Open, OutputSink::RegularStream, Outcome::Done,
         "open", 2 * past},
        {"a file within RIFF to a pipe", Stereo(16), kLargest16, PastRiff::Rf64, OutputSink::Pipe,
         Outcome::Done, "RIFF", 2 * kLargest16},
        {"a stream to a pipe", Stereo(16), k, PastRiff::Rf64, OutputSink::Pipe, Outcome::Done,
         "open", INT64_MAX},
        {"a stream to standard output on a file", Stereo(16), k, PastRiff::Rf64,
         OutputSink::RegularStream, Outcome::Done, "open", INT64_MAX},
        {"a stream to a file, open", Stereo(16), k, PastRiff::Open, OutputSink::File, Outcome::Done,
         "open", INT64_MAX},
        {"a stream to a pipe, refusing", Stereo(16), k, PastRiff::Refuse, OutputSink::Pipe,
         Outcome::Done, "RIFF", 4294705152},
        {"a stream that claims what RIFF holds, to a pipe", Stereo(16, 1000), k, PastRiff::Rf64,
         OutputSink::Pipe, Outcome::Done, "RIFF", 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunPlan plan;
        const Result result = PlanRun(same, c.facts, c.available, -1, plan, c.pastRiff, c.sink);
        EXPECT_EQ(static_cast<int>(result.outcome), static_cast<int>(c.outcome));
        if (!result.Ok()) continue;
        EXPECT_STREQ(LayoutName(plan.layout), c.layout);
        EXPECT_EQ(plan.PlannedDataBytes(), c.plannedDataBytes);
    }
}

// The file a run plans to write, as the up-front size check judges it: the layout's header
// (82 bytes with ds64), the tag chunks before the samples and the samples, in every layout.
// The tags count where RIFF ends: samples that RIFF holds alone but not with them go past
// it (RF64, "to the end", or refused), and a stream refused RF64 is cut a block earlier.
TEST(RunPlan, TheFilePlannedHoldsTheHeaderTheTagsAndTheSamples) {
    const ConversionKind same = ConversionKind::SameChannels();
    const ConversionKind four = ConversionKind::FourChannels({});
    const int64_t past = kLargest16 + 4;
    constexpr int64_t kFourBlock = 32768 * 6;  // a four-channel block's 24-bit input
    struct Case {
        const char* name;
        ConversionKind kind;
        int64_t available;
        PastRiff pastRiff;
        uint64_t tagBytes;
        Outcome outcome;
        const char* layout;
        uint64_t fileBytes;
        int64_t bytesToConvert;  // of a stream, -1 for a file's
    };
    const Case cases[] = {
        {"RIFF", same, 1000, PastRiff::Rf64, 1008, Outcome::Done, "RIFF", 46 + 1008 + 2000, -1},
        {"RIFF, no tags", same, 1000, PastRiff::Rf64, 0, Outcome::Done, "RIFF", 46 + 2000, -1},
        // 4294967256 bytes of samples leave room for 1 more byte in the RIFF size.
        {"the largest RIFF output, a byte of tags", same, kLargest16, PastRiff::Rf64, 1,
         Outcome::Done, "RIFF", 46 + 1 + 2 * uint64_t{kLargest16}, -1},
        {"the largest RIFF output, tags past its sizes", same, kLargest16, PastRiff::Rf64, 8,
         Outcome::Done, "RF64", 82 + 8 + 2 * uint64_t{kLargest16}, -1},
        {"the largest RIFF output, tags past its sizes, refusing", same, kLargest16,
         PastRiff::Refuse, 8, Outcome::OutputTooLarge, "", 0, -1},
        {"the largest RIFF output, tags past its sizes, to the end", same, kLargest16,
         PastRiff::Open, 8, Outcome::Done, "open", 46 + 8 + 2 * uint64_t{kLargest16}, -1},
        {"RF64", same, past, PastRiff::Rf64, 1008, Outcome::Done, "RF64",
         82 + 1008 + 2 * uint64_t{past}, -1},
        {"RIFF to the end", same, past, PastRiff::Open, 1008, Outcome::Done, "open",
         46 + 1008 + 2 * uint64_t{past}, -1},
        // RIFF holds 8191 four-channel blocks and 524249 bytes more.
        {"a stream refused RF64, tags in the room after its last block", four, kUnknownLength,
         PastRiff::Refuse, 524249, Outcome::Done, "RIFF", 0, 8191 * kFourBlock},
        {"a stream refused RF64, tags past that room", four, kUnknownLength, PastRiff::Refuse,
         524250, Outcome::Done, "RIFF", 0, 8190 * kFourBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunPlan plan;
        const StreamFacts facts = Stereo(c.kind.FourChannel() ? 24 : 16);
        const Result planned =
            PlanRun(c.kind, facts, c.available, -1, plan, c.pastRiff, OutputSink::File, {},
                    c.tagBytes);
        ASSERT_EQ(static_cast<int>(planned.outcome), static_cast<int>(c.outcome));
        if (!planned.Ok()) continue;
        EXPECT_STREQ(LayoutName(plan.layout), c.layout);
        if (c.bytesToConvert >= 0) {
            EXPECT_EQ(plan.BytesToConvert(), c.bytesToConvert);
            continue;
        }
        EXPECT_EQ(plan.PlannedFileBytes(), c.fileBytes);
        EXPECT_TRUE(
            plan.layout->StatesSizes(static_cast<uint64_t>(plan.PlannedDataBytes()), c.tagBytes) ||
            plan.layout == &OpenRiffLayout())
            << "the layout cannot describe the file planned";
    }
}

// Only a stream that RF64 is refused for, and that its header or limit would let past
// RIFF's sizes, is cut where RIFF ends.
TEST(RunPlan, AStreamRefusedRf64IsCutWhereRiffEndsOnlyWhenItWouldPassIt) {
    const ConversionKind four = ConversionKind::FourChannels({});
    const int64_t k = kUnknownLength;
    struct Case {
        const char* name;
        StreamFacts facts;
        int64_t available;
        int64_t frameLimit;
        PastRiff pastRiff;
        bool cut;
    };
    const Case cases[] = {
        {"a stream, refusing", Stereo(24), k, -1, PastRiff::Refuse, true},
        {"a stream that claims 2 GiB, refusing", Stereo(24, 0x7FFFF000), k, -1, PastRiff::Refuse,
         true},
        {"a stream that claims what RIFF holds, refusing", Stereo(24, 6000), k, -1,
         PastRiff::Refuse, false},
        {"a stream with a one-second limit, refusing", Stereo(24), k, 48000, PastRiff::Refuse,
         false},
        {"a stream", Stereo(24), k, -1, PastRiff::Rf64, false},
        {"a file within RIFF, refusing", Stereo(24), kLargest24To4, -1, PastRiff::Refuse, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunPlan plan;
        ASSERT_TRUE(PlanRun(four, c.facts, c.available, c.frameLimit, plan, c.pastRiff).Ok());
        EXPECT_EQ(plan.cutWhereRiffEnds, c.cut);
    }
}

}  // namespace
