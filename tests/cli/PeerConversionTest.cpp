// What the tool writes, read back by sox and ffmpeg and compared sample for sample with
// what sox itself makes of the same input. sox's widening to 32 bits is the plain shift
// (b0 b1 b2 -> 00 b0 b1 b2, b0 b1 -> 00 00 b0 b1), and its remix with gains of +-0.5 is
// exact on these inputs: the mean of two widened samples is an integer, and sox clips the
// one value out of range (the negation of two negative full-scale samples) to 2147483647.
// So every comparison here is for equality.
#include <gtest/gtest.h>

#include <functional>

#include "CliCase.h"

namespace cli_test {
namespace {

const char* const kFinishedLine = "ファイル書き込み終了";

// A run with --log: its log ends with the conversion's last line.
void ExpectFinished(const RunResult& r) {
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kFinishedLine) << r.out;
}

// --- The same-channel conversion ------------------------------------------------------------

class SameChannel : public ::testing::TestWithParam<NoiseSpec> {};

TEST_P(SameChannel, PeersReadOurSamplesAsTheirOwnConversion) {
    const NoiseSpec& spec = GetParam();
    TempDir dir;
    const std::string input = dir.File("take.wav");
    const std::string output = dir.File("take_32bit.wav");  // the default name
    MakeNoise(spec, input);

    ExpectFinished(RunCli({input}, {.log = true}));
    const Bytes file = ReadFile(output);
    ExpectOutputHeader(file, spec.channels, spec.rate);

    const Bytes ours(file.begin() + std::min<size_t>(46, file.size()), file.end());
    const Bytes peer = SoxS32(input);
    const size_t frames = static_cast<size_t>(spec.seconds * spec.rate);
    ASSERT_EQ(peer.size(), frames * spec.channels * 4) << "sox read an unexpected length";
    ASSERT_EQ(Mismatch(peer, kit::WidenedTo32(DataChunk(ReadFile(input)), spec.bits / 8)), "")
        << "sox's widening is not the plain shift";
    EXPECT_EQ(Mismatch(ours, peer), "") << "our data chunk against sox -b 32";
    EXPECT_EQ(Mismatch(SoxS32(output), peer), "") << "sox reading our file";
    EXPECT_EQ(Mismatch(FfmpegS32(output), peer), "") << "ffmpeg reading our file";

    EXPECT_EQ(SoxiField(output, 'c'), std::to_string(spec.channels));
    EXPECT_EQ(SoxiField(output, 'r'), std::to_string(spec.rate));
    EXPECT_EQ(SoxiField(output, 'b'), "32");
    EXPECT_EQ(SoxiField(output, 's'), std::to_string(frames));
    EXPECT_EQ(SoxiField(output, 'e'), "Signed Integer PCM");

    auto stream = FfprobeStream(output);
    EXPECT_EQ(stream["codec_name"], "pcm_s32le");
    EXPECT_EQ(stream["channels"], std::to_string(spec.channels));
    EXPECT_EQ(stream["sample_rate"], std::to_string(spec.rate));
    EXPECT_EQ(stream["bits_per_sample"], "32");
    EXPECT_EQ(stream["duration_ts"], std::to_string(frames));
}

INSTANTIATE_TEST_SUITE_P(PeerFiles, SameChannel,
                         ::testing::Values(NoiseSpec{Maker::Sox, 24, 2, 48000, 3},
                                           NoiseSpec{Maker::Ffmpeg, 24, 2, 44100, 3},
                                           NoiseSpec{Maker::Sox, 16, 2, 44100, 3},
                                           NoiseSpec{Maker::Ffmpeg, 16, 2, 48000, 3},
                                           // A LIST chunk whose text holds "data".
                                           NoiseSpec{Maker::Ffmpeg, 24, 2, 48000, 1, "metadata"},
                                           // Not stereo: the same-channel conversion still runs.
                                           NoiseSpec{Maker::Sox, 16, 1, 22050, 2},
                                           NoiseSpec{Maker::Ffmpeg, 24, 1, 96000, 1}),
                         [](const auto& info) { return Describe(info.param); });

// --- The four-channel conversion ------------------------------------------------------------

// A stereo input as a test writes it: every pairing of the extreme and near-zero values,
// including both channels at negative full scale, where the negated mean must clamp.
void MakeExtremes(int bits, const std::string& path) {
    const int64_t full = int64_t{1} << (bits - 1);
    const int64_t values[] = {-full, -full + 1, -1, 0, 1, full - 1};
    const int width = bits / 8;
    Bytes samples;
    for (int repeat = 0; repeat < 100; ++repeat)
        for (int64_t l : values)
            for (int64_t r : values)
                for (int64_t v : {l, r})
                    for (int i = 0; i < width; ++i)
                        samples.push_back(static_cast<uint8_t>(v >> (8 * i)));
    Bytes wav(44);
    auto put = [&](size_t at, const char* id) { std::copy(id, id + 4, wav.begin() + at); };
    put(0, "RIFF");
    PutLe32(wav, 4, static_cast<uint32_t>(36 + samples.size()));
    put(8, "WAVE");
    put(12, "fmt ");
    PutLe32(wav, 16, 16);
    PutLe32(wav, 20, 1 | (2 << 16));
    PutLe32(wav, 24, 48000);
    PutLe32(wav, 28, 48000 * 2 * width);
    PutLe32(wav, 32, static_cast<uint32_t>(2 * width) | (static_cast<uint32_t>(bits) << 16));
    put(36, "data");
    PutLe32(wav, 40, static_cast<uint32_t>(samples.size()));
    wav.insert(wav.end(), samples.begin(), samples.end());
    WriteFile(path, wav);
}

struct FourInput {
    const char* name;
    std::function<void(const std::string&)> make;
};

struct FourMode {
    const char* name;
    std::vector<std::string> options;  // after -4
    std::vector<std::string> remix;    // sox's remix channel specs for the same output
};

const std::string kMean = "1v0.5,2v0.5";
const std::string kNegMean = "1v-0.5,2v-0.5";

void PrintTo(const FourInput& c, std::ostream* os) { *os << c.name; }
void PrintTo(const FourMode& c, std::ostream* os) { *os << c.name; }

using FourChannel = CliCaseWithParam<std::tuple<FourInput, FourMode>>;

TEST_P(FourChannel, EqualsSoxRemix) {
    const auto& [in, mode] = GetParam();
    in.make(input);

    std::vector<std::string> options{"-4"};
    options.insert(options.end(), mode.options.begin(), mode.options.end());
    ExpectFinished(Convert(options, {.log = true}));

    const Bytes file = ReadFile(output);
    const std::string rate = SoxiField(input, 'r');
    ExpectOutputHeader(file, 4, std::stoi(rate));
    std::vector<std::string> effects{"remix"};
    effects.insert(effects.end(), mode.remix.begin(), mode.remix.end());
    const Bytes peer = SoxS32(input, effects);
    ASSERT_EQ(peer.size(), std::stoul(SoxiField(input, 's')) * 16);
    const Bytes ours(file.begin() + std::min<size_t>(46, file.size()), file.end());
    EXPECT_EQ(Mismatch(ours, peer), "")
        << "against sox remix " << ::testing::PrintToString(mode.remix);

    auto stream = FfprobeStream(output);
    EXPECT_EQ(stream["channels"], "4");
    EXPECT_EQ(stream["bits_per_sample"], "32");
    EXPECT_EQ(stream["duration_ts"], SoxiField(input, 's'));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FourChannel,
    ::testing::Combine(
        ::testing::Values(
            FourInput{"Sox24",
                      [](const std::string& p) {
                          MakeNoise({Maker::Sox, 24, 2, 48000, 1}, p);
                      }},
            FourInput{"Ffmpeg16",
                      [](const std::string& p) {
                          MakeNoise({Maker::Ffmpeg, 16, 2, 44100, 1}, p);
                      }},
            FourInput{"FfmpegTitledMetadata",
                      [](const std::string& p) {
                          MakeNoise({Maker::Ffmpeg, 24, 2, 48000, 1, "metadata"}, p);
                      }},
            FourInput{"Extremes24", [](const std::string& p) { MakeExtremes(24, p); }},
            FourInput{"Extremes16", [](const std::string& p) { MakeExtremes(16, p); }}),
        ::testing::Values(
            FourMode{"Default", {}, {"1", "2", "1", "2"}},
            FourMode{"Stereo", {"--ch34", "stereo"}, {"1", "2", "1", "2"}},
            FourMode{"ZeroStereo", {"--zero-ch12"}, {"0", "0", "1", "2"}},
            FourMode{"Mono", {"--ch34", "mono"}, {"1", "2", kMean, kMean}},
            FourMode{"MonoInverted", {"--ch34", "mono-inverted"}, {"1", "2", kMean, kNegMean}},
            FourMode{"MonoInverted2", {"--ch34", "mono-inverted2"}, {"1", "2", kNegMean, kMean}},
            FourMode{"ZeroMonoInverted2",
                     {"--zero-ch12", "--ch34", "mono-inverted2"},
                     {"0", "0", kNegMean, kMean}})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace cli_test
