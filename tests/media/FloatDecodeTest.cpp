// Float WAV samples become 32-bit integers clipped to full scale, never wrapped, as ffmpeg
// converts them too; 64-bit float ones keep the precision that 32-bit integers have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "MediaFixtures.h"
#include "TestKit.h"
#include "media/DecodedSource.h"

namespace media_test {
namespace {

// The samples as a mono 48 kHz WAV with format tag 3, the one for IEEE floats. The width follows
// from the type: 32 bits for float, 64 for double. The bits are taken out with memcpy, as reading
// them through an integer pointer would be undefined behaviour.
template <typename Float>
Bytes FloatWav(const std::vector<Float>& samples) {
    kit::Format format{.channels = 1, .rate = 48000, .bits = 8 * sizeof(Float), .tag = 3};
    kit::ByteWriter data;
    for (Float sample : samples) {
        if constexpr (sizeof(Float) == 4) {
            uint32_t bits;
            std::memcpy(&bits, &sample, 4);
            data.U32(bits);
        } else {
            uint64_t bits;
            std::memcpy(&bits, &sample, 8);
            data.U64(bits);
        }
    }
    return kit::PlainWav(format, data.bytes);
}

// Checks that both float widths are presented as 4-byte samples read from floats, and hands the
// codec's description back through `codec`. A source that does not open gives an empty vector, so
// the caller's comparison fails too. `bytes` is declared before `source` and so is destroyed after
// it.
std::vector<int32_t> DecodeFromMemory(const Bytes& file, std::string& codec) {
    wav::MemorySource bytes(file.data(), file.size());
    std::string error;
    auto source = media::DecodedSource::Open(bytes, error);
    EXPECT_NE(source, nullptr) << error;
    if (!source) return {};
    EXPECT_EQ(source->Format().sampleBytes, 4);
    EXPECT_EQ(source->Format().reading, media::SampleReading::Float);
    codec = source->Format().codec;
    const ReadOutcome read = ReadAll(*source);
    EXPECT_FALSE(read.failed) << read.decoderError;
    return S32Samples(read.bytes);
}

TEST(FloatWav, FullScaleAndBeyondAreClipped) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> in{1.0f, -1.0f, 1.5f,        -1.5f,        2.0f,  -3.0f,
                                inf,  -inf,  0.99999994f, -0.99999994f, 0.25f, 0.0f};
    // Full scale is 2^31, so 1.0 would be one past INT32_MAX and is clipped, while -1.0 is
    // INT32_MIN exactly. 0.99999994f is 1 - 2^-24, the largest float below 1: 2^31 - 128 =
    // 2147483520, unclipped.
    const std::vector<int32_t> expected{INT32_MAX,  INT32_MIN,   INT32_MAX, INT32_MIN,
                                        INT32_MAX,  INT32_MIN,   INT32_MAX, INT32_MIN,
                                        2147483520, -2147483520, 1 << 29,   0};
    std::string codec;
    EXPECT_EQ(DecodeFromMemory(FloatWav(in), codec), expected);
    EXPECT_EQ(codec, "WAV 32-bit float");
}

TEST(FloatWav, DoublesKeepEveryInteger) {
    // Three steps below full scale, which a float cannot tell from full scale.
    const double step = 1.0 / 2147483648.0;
    const std::vector<double> in{1.0 - 3 * step, -1.0 + 3 * step, 1.0, -1.0, 1.25};
    // (1 - 3 * 2^-31) * 2^31 is 2147483645, which is INT32_MAX - 2; its negative is INT32_MIN + 3.
    const std::vector<int32_t> expected{INT32_MAX - 2, INT32_MIN + 3, INT32_MAX, INT32_MIN,
                                        INT32_MAX};
    std::string codec;
    EXPECT_EQ(DecodeFromMemory(FloatWav(in), codec), expected);
    EXPECT_EQ(codec, "WAV 64-bit float");
}

TEST(FloatWav, AgreesWithFfmpegSampleForSample) {
    TempDir dir;
    const std::string path = dir.File("loud.wav");
    // Peaks at 1.5 on one channel, just below full scale on the other.
    Ffmpeg({"-f", "lavfi", "-i", "aevalsrc=1.5*sin(2*PI*997*t)|0.999*cos(2*PI*500*t):s=48000:d=0.2",
            "-c:a", "pcm_f32le"},
           path);
    auto source = OpenOrFail(path);
    ASSERT_NE(source, nullptr);
    const ReadOutcome read = ReadAll(*source);
    ASSERT_FALSE(read.failed) << read.decoderError;
    const std::vector<int32_t> ours = S32Samples(read.bytes);
    // 0.2 seconds at 48000 Hz are 9600 frames of two channels.
    EXPECT_EQ(ours.size(), 2u * 9600);
    EXPECT_EQ(cli_test::Mismatch(read.bytes, cli_test::FfmpegS32(path)), "");
    // A sine of 1.5 is past full scale while |sin| > 2/3, some 27% of the time at each end: about
    // 2570 of 9600 samples. The other channel peaks at 0.999 and adds none.
    EXPECT_GT(std::count(ours.begin(), ours.end(), INT32_MAX), 1000);
    EXPECT_GT(std::count(ours.begin(), ours.end(), INT32_MIN), 1000);
}

}  // namespace
}  // namespace media_test
