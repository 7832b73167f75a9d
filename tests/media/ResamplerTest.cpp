// The resampler as a byte source: how many frames come out for N in (the input's duration
// at the new rate, rounded half up, flushed to its end), whatever the reads' sizes and
// whether the input's length is known; every input width gives the same output for the
// same samples; samples past full scale are clipped, not wrapped; a read anywhere but on
// from the last fails; the source's errors come out as they went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "ResampleSignals.h"
#include "wav/ByteSource.h"

namespace media_test {
namespace {

using media::ResampledFrames;

TEST(ResampledFrames, IsTheDurationAtTheNewRateRoundedHalfUp) {
    struct Case {
        int64_t in;
        int32_t inRate, outRate;
        int64_t out;
    };
    const Case cases[] = {
        {0, 96000, 48000, 0},
        {1, 96000, 48000, 1},  // half a frame rounds up
        {2, 96000, 48000, 1},
        {3, 96000, 48000, 2},
        {1, 44100, 96000, 2},  // 2.18
        {147, 44100, 96000, 320},
        {44100, 44100, 96000, 96000},
        {96000 * 600 + 1, 96000, 44100, 44100 * 600},  // 0.46 of a frame rounds down
        {int64_t{1} << 40, 44100, 192000, 4786989399841},
        {INT64_MAX, 8000, 768000, INT64_MAX},  // saturates
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResampledFrames(c.in, c.inRate, c.outRate), c.out)
            << c.in << " frames, " << c.inRate << " to " << c.outRate;
}

struct LengthCase {
    int channels, sampleBytes;
    int32_t inRate, outRate;
    int64_t frames;
};
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.frames << " frames of " << c.channels << "x" << c.sampleBytes << " bytes, " << c.inRate
        << " to " << c.outRate;
}

class ResamplerLength : public ::testing::TestWithParam<LengthCase> {};

// The same noise-like input with its length known and as a stream: both give
// ResampledFrames of it, and the same bytes.
TEST_P(ResamplerLength, GivesResampledFramesOfItsInputKnownOrNot) {
    const LengthCase c = GetParam();
    const std::vector<uint8_t> in =
        PackedSignal(c.sampleBytes, c.channels, c.frames, [](int ch, int64_t i) {
            return Sine(0.5, 997 + 300 * ch, 44100, static_cast<double>(i)) *
                   ((i * 7919 % 13) / 13.0);
        });
    const int64_t outBytes = ResampledFrames(c.frames, c.inRate, c.outRate) * c.channels * 4;
    std::vector<uint8_t> outputs[2];
    for (const bool known : {true, false}) {
        wav::MemorySource source(in.data(), in.size());
        std::string error;
        auto resampler = media::Resampler::Create(
            source,
            {c.channels, c.sampleBytes, c.inRate, 0, known ? static_cast<int64_t>(in.size()) : -1},
            c.outRate, error);
        ASSERT_NE(resampler, nullptr) << error;
        EXPECT_EQ(resampler->PlannedFrames(), known ? outBytes / (c.channels * 4) : -1);
        EXPECT_EQ(resampler->LengthUpTo(INT64_MAX), known ? outBytes : INT64_MAX);
        const ResampledOutput out = ReadResampled(*resampler);
        ASSERT_FALSE(out.failed) << "errno " << out.error;
        EXPECT_EQ(static_cast<int64_t>(out.bytes.size()), outBytes) << (known ? "known" : "stream");
        outputs[known] = out.bytes;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ResamplerLength,
                         ::testing::Values(LengthCase{2, 3, 96000, 48000, 0},
                                           LengthCase{2, 3, 96000, 48000, 1},
                                           LengthCase{2, 3, 96000, 48000, 3},
                                           LengthCase{1, 2, 44100, 96000, 1},
                                           LengthCase{2, 3, 44100, 96000, 44100 + 7},
                                           LengthCase{6, 2, 48000, 44100, 20000},
                                           LengthCase{2, 4, 192000, 88200, 192000 * 2 + 3},
                                           LengthCase{2, 3, 8000, 192000, 4000}));

TEST(Resampler, ReadsInAnyPiecesGiveTheBytesOfOneRead) {
    const std::vector<uint8_t> in = PackedSignal(3, 2, 100000, [](int ch, int64_t i) {
        return Sine(0.8, 440 * (ch + 1), 96000, static_cast<double>(i));
    });
    wav::MemorySource source(in.data(), in.size());
    std::string error;
    const media::ResamplerInput input{2, 3, 96000, 0, static_cast<int64_t>(in.size())};
    auto pieces = media::Resampler::Create(source, input, 44100, error);
    auto whole = media::Resampler::Create(source, input, 44100, error);
    ASSERT_TRUE(pieces && whole) << error;
    const ResampledOutput uneven = ReadResampled(*pieces);
    std::vector<uint8_t> once(static_cast<size_t>(whole->LengthUpTo(INT64_MAX)) + 100);
    const ssize_t got = whole->ReadAt(0, once.data(), once.size());
    ASSERT_GE(got, 0);
    once.resize(static_cast<size_t>(got));
    EXPECT_EQ(uneven.bytes, once);
}

TEST(Resampler, EveryInputWidthGivesTheSameOutputForTheSameSamples) {
    // 16-bit samples, and the same samples widened to 24 and 32 bits.
    const std::vector<uint8_t> s16 = PackedSignal(2, 2, 30000, [](int ch, int64_t i) {
        return Sine(0.9, 1000 + 2000 * ch, 48000, static_cast<double>(i));
    });
    std::vector<uint8_t> s24, s32;
    for (size_t i = 0; i < s16.size(); i += 2) {
        s24.insert(s24.end(), {0, s16[i], s16[i + 1]});
        s32.insert(s32.end(), {0, 0, s16[i], s16[i + 1]});
    }
    const Samples from16 = Resampled(s16, 2, 2, 48000, 96000);
    ASSERT_FALSE(from16.empty());
    EXPECT_EQ(Resampled(s24, 3, 2, 48000, 96000), from16);
    EXPECT_EQ(Resampled(s32, 4, 2, 48000, 96000), from16);
}

TEST(Resampler, ClipsWhatPassesFullScaleAndNeverWraps) {
    // A full-scale square wave: the band-limited edges overshoot past full scale.
    constexpr int64_t kHalfPeriod = 480;
    const auto square = [](int64_t i) { return (i / kHalfPeriod) % 2 == 0 ? 1.0 : -1.0; };
    const std::vector<uint8_t> in =
        PackedSignal(4, 1, 48000, [&](int, int64_t i) { return square(i); });
    const Samples out = Resampled(in, 4, 1, 48000, 44100);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), INT32_MAX / 2147483648.0);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -1.0);
    // Three output frames from an edge the square's sign holds, at half its level or more.
    const double outHalfPeriod = kHalfPeriod * 44100.0 / 48000;
    for (size_t j = 0; j < out.size(); ++j) {
        const double at = static_cast<double>(j) / outHalfPeriod;
        const double fromEdge = std::min(at - std::floor(at), std::ceil(at) - at) * outHalfPeriod;
        if (fromEdge < 3 || j + 100 > out.size()) continue;
        const double sign = static_cast<int64_t>(at) % 2 == 0 ? 1.0 : -1.0;
        ASSERT_GE(out[j] * sign, 0.5) << "frame " << j;
    }
}

TEST(Resampler, AReadElsewhereThanOnFromTheLastFailsWithEspipe) {
    const std::vector<uint8_t> in = PackedSignal(2, 2, 9600, [](int, int64_t) { return 0.25; });
    wav::MemorySource source(in.data(), in.size());
    std::string error;
    auto resampler = media::Resampler::Create(
        source, {2, 2, 96000, 0, static_cast<int64_t>(in.size())}, 48000, error);
    ASSERT_NE(resampler, nullptr) << error;
    uint8_t bytes[64];
    ASSERT_EQ(resampler->ReadAt(0, bytes, 10), 10);
    for (const int64_t offset : {int64_t{0}, int64_t{11}, int64_t{1000}}) {
        errno = 0;
        EXPECT_EQ(resampler->ReadAt(offset, bytes, 4), -1) << offset;
        EXPECT_EQ(errno, ESPIPE);
    }
    EXPECT_EQ(resampler->ReadAt(10, bytes, 6), 6);  // on from the last read, still
}

// A source whose reads fail with `error` once they reach `failAt` (the bytes before it come
// first, as a file with a bad sector gives them).
class FailingSource : public wav::ByteSource {
public:
    FailingSource(const std::vector<uint8_t>& bytes, int64_t failAt, int error)
        : bytes_(bytes), failAt_(failAt), error_(error) {}
    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override {
        if (offset + static_cast<int64_t>(count) > failAt_) {
            errno = error_;
            return -1;
        }
        return wav::MemorySource(bytes_.data(), bytes_.size()).ReadAt(offset, buffer, count);
    }
    int64_t LengthUpTo(int64_t limit) override {
        return std::min<int64_t>(limit, static_cast<int64_t>(bytes_.size()));
    }

private:
    const std::vector<uint8_t>& bytes_;
    int64_t failAt_;
    int error_;
};

TEST(Resampler, PassesOnTheSourcesErrorAndKeepsFailing) {
    const std::vector<uint8_t> in = PackedSignal(3, 2, 300000, [](int, int64_t i) {
        return Sine(0.5, 1000, 96000, static_cast<double>(i));
    });
    for (const int error : {EIO, EINTR, ENXIO}) {
        FailingSource source(in, 1000000, error);
        std::string words;
        auto resampler = media::Resampler::Create(
            source, {2, 3, 96000, 44, static_cast<int64_t>(in.size()) - 44}, 48000, words);
        ASSERT_NE(resampler, nullptr) << words;
        const ResampledOutput out = ReadResampled(*resampler);
        EXPECT_TRUE(out.failed) << strerror(error);
        EXPECT_EQ(out.error, error);
        uint8_t byte = 0;
        errno = 0;
        EXPECT_EQ(resampler->ReadAt(static_cast<int64_t>(out.bytes.size()), &byte, 1), -1);
        EXPECT_EQ(errno, error) << "a second read after the failure";
    }
}

TEST(Resampler, AnInputEndingBeforeItsLengthEndsTheOutputAtWhatItHeld) {
    // 1000 frames and half of one more, where 4000 frames were expected.
    std::vector<uint8_t> in = PackedSignal(3, 2, 1000, [](int, int64_t) { return 0.5; });
    in.insert(in.end(), {1, 2, 3});
    wav::MemorySource source(in.data(), in.size());
    std::string error;
    auto resampler = media::Resampler::Create(source, {2, 3, 44100, 0, 4000 * 6}, 48000, error);
    ASSERT_NE(resampler, nullptr) << error;
    const ResampledOutput out = ReadResampled(*resampler);
    ASSERT_FALSE(out.failed);
    EXPECT_EQ(static_cast<int64_t>(out.bytes.size()), ResampledFrames(1000, 44100, 48000) * 8);
}

TEST(Resampler, RefusesAFrameItDoesNotTake) {
    const uint8_t none[1] = {};
    wav::MemorySource source(none, 0);
    for (const media::ResamplerInput& input :
         {media::ResamplerInput{0, 3, 48000}, media::ResamplerInput{2, 1, 48000},
          media::ResamplerInput{2, 5, 48000}, media::ResamplerInput{2, 3, 0}}) {
        std::string error;
        EXPECT_EQ(media::Resampler::Create(source, input, 44100, error), nullptr);
        EXPECT_NE(error, "");
    }
}

}  // namespace
}  // namespace media_test
