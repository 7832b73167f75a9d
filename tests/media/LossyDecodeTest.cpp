// Lossy sources (Ogg Vorbis, Opus, MP3) decode to 32-bit integers at their rate and length,
// close to what was encoded, and their overshoots past full scale are clipped, not wrapped.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MediaFixtures.h"
#include "TestKit.h"

namespace media_test {
namespace {

constexpr int kRate = 48000;

struct LossyCase {
    const char* name;
    const char* encoder;  // ffmpeg's
    const char* extension;
    const char* codec;
};
void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

class LossyDecode : public ::testing::TestWithParam<LossyCase> {
protected:
    std::string Encode(const std::string& graph, const std::string& name) {
        const std::string path = dir_.File(name + "." + GetParam().extension);
        Ffmpeg({"-f", "lavfi", "-i", graph, "-c:a", GetParam().encoder}, path);
        return path;
    }
    TempDir dir_;
};

// The amplitude of the tone at `hz` in channel `channel` of interleaved stereo `samples`
// (full scale 1), and the share of the channel's energy that the tone holds, over the
// frames from `from` to `to`.
struct Tone {
    double amplitude = 0;
    double share = 0;
};
Tone ToneIn(const std::vector<int32_t>& samples, int channel, double hz, size_t from, size_t to) {
    double in = 0, quadrature = 0, energy = 0;
    for (size_t frame = from; frame < to; ++frame) {
        const double x = samples[2 * frame + channel] / 2147483648.0;
        const double phase = 2 * M_PI * hz * static_cast<double>(frame) / kRate;
        in += x * std::sin(phase);
        quadrature += x * std::cos(phase);
        energy += x * x;
    }
    const double n = static_cast<double>(to - from);
    Tone tone;
    tone.amplitude = 2 * std::hypot(in, quadrature) / n;
    tone.share = energy > 0 ? (tone.amplitude * tone.amplitude / 2) / (energy / n) : 0;
    return tone;
}

TEST_P(LossyDecode, KeepsRateLengthAndTone) {
    const std::string path =
        Encode("aevalsrc=0.5*sin(2*PI*997*t)|0.25*sin(2*PI*1499*t):s=48000:d=1", "tones");
    auto source = OpenOrFail(path);
    ASSERT_NE(source, nullptr);
    const media::DecodedFormat& format = source->Format();
    EXPECT_EQ(format.rate, kRate);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.sampleBytes, 4);
    EXPECT_EQ(format.reading, media::SampleReading::Float);
    EXPECT_EQ(format.codec, GetParam().codec);

    const ReadOutcome read = ReadAll(*source);
    ASSERT_FALSE(read.failed) << read.decoderError;
    const std::vector<int32_t> samples = S32Samples(read.bytes);
    const auto frames = static_cast<int64_t>(samples.size() / 2);
    EXPECT_EQ(frames, format.frames);
    // The encoders' delay and padding are taken off again: the second that went in.
    EXPECT_EQ(frames, kRate);

    const auto to = static_cast<size_t>(frames) - 4800;
    const Tone left = ToneIn(samples, 0, 997, 4800, to);
    const Tone right = ToneIn(samples, 1, 1499, 4800, to);
    // Roughly the level that went in: LAME's encoding of these tones comes out 5% low
    // (ffmpeg's decoder finds the same).
    EXPECT_NEAR(left.amplitude, 0.5, 0.05);
    EXPECT_NEAR(right.amplitude, 0.25, 0.025);
    EXPECT_GT(left.share, 0.99);
    EXPECT_GT(right.share, 0.99);
}

TEST_P(LossyDecode, ClipsOvershootsAtFullScale) {
    // A square wave just below full scale: its encoding overshoots past it.
    const std::string path = Encode(
        "aevalsrc=0.98*sgn(sin(2*PI*441*t))|-0.98*sgn(sin(2*PI*441*t)):s=48000:d=0.5", "square");
    auto source = OpenOrFail(path);
    ASSERT_NE(source, nullptr);
    const ReadOutcome read = ReadAll(*source);
    ASSERT_FALSE(read.failed) << read.decoderError;
    const std::vector<int32_t> ours = S32Samples(read.bytes);

    // ffmpeg's own decoder, as floats: where it overshoots, we must be at full scale.
    const RunResult r = cli_test::Run({cli_test::Ffmpeg(), "-nostdin", "-loglevel", "error", "-i",
                                       path, "-f", "f32le", "-c:a", "pcm_f32le", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<float> peer = F32Samples(Bytes(r.out.begin(), r.out.end()));
    // ffmpeg's Vorbis decoding keeps the padding of the last packet (64 frames here),
    // which the stream's end position takes off: the frames both have are compared.
    ASSERT_GE(peer.size(), ours.size());
    ASSERT_LE(peer.size() - ours.size(), 2u * 1024);
    size_t overshoots = 0, atFullScale = 0, far = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        if (std::fabs(peer[i]) > 1.0f) ++overshoots;
        if (ours[i] == INT32_MAX || ours[i] == INT32_MIN) ++atFullScale;
        const double clipped = std::fmax(-1.0, std::fmin(1.0, peer[i]));
        if (std::fabs(ours[i] / 2147483648.0 - clipped) > 0.05) ++far;
    }
    EXPECT_GT(overshoots, 100u) << "the encoding no longer overshoots: the test shows nothing";
    EXPECT_GT(atFullScale, overshoots / 2);
    EXPECT_EQ(far, 0u) << "samples far from ffmpeg's decoding (wrapped?)";
}

INSTANTIATE_TEST_SUITE_P(Codecs, LossyDecode,
                         ::testing::Values(LossyCase{"ogg vorbis", "libvorbis", "ogg",
                                                     "Ogg Vorbis"},
                                           LossyCase{"opus", "libopus", "opus", "Ogg Opus"},
                                           LossyCase{"mp3", "libmp3lame", "mp3", "MP3"}),
                         kit::ParamName);

}  // namespace
}  // namespace media_test
