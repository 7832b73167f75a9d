// --channels N: every frame of the output is the frame the conversion writes without it,
// then silent channels up to N; the header says N channels (plain PCM fmt, block align and
// byte rate of N 32-bit samples), which aplay, ffprobe and sox read; a decoded input widens
// as a WAV file does; a pipe gets the bytes of the file; N equal to the conversion's own
// channels changes no byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "CliCase.h"

namespace cli_test {
namespace {

struct ChannelsCase {
    const char* name;
    kit::Format input;
    std::vector<std::string> conversion;
    int own;  // the conversion's channels
    int channels;
    bool flac = false;  // the input is the noise as FLAC, which the tool decodes
};
void PrintTo(const ChannelsCase& c, std::ostream* os) { *os << c.name; }

using ChannelsOption = CliCaseWithParam<ChannelsCase>;

// Frame after frame: `own` channels of `reference`, then zeros up to `channels`.
Bytes Widened(const Bytes& reference, int own, int channels) {
    Bytes widened;
    const size_t in = static_cast<size_t>(own) * 4;
    for (size_t at = 0; at + in <= reference.size(); at += in) {
        widened.insert(widened.end(), reference.begin() + static_cast<long>(at),
                       reference.begin() + static_cast<long>(at + in));
        widened.insert(widened.end(), static_cast<size_t>(channels - own) * 4, 0);
    }
    return widened;
}

TEST_P(ChannelsOption, WritesTheConversionsFramesThenSilentChannels) {
    const ChannelsCase& c = GetParam();
    // Two blocks and a bit, so that every block of the loop widens.
    WriteInput(kit::NoiseWav(c.input, 70001));
    std::string converted = input;
    if (c.flac) {
        converted = dir.File("in.flac");
        ASSERT_EQ(cli_test::Run({Flac(), "-s", "-o", converted, input}).exitCode, 0);
    }
    std::vector<std::string> args = c.conversion;
    args.insert(args.end(), {"-o", dir.File("reference.wav"), converted});
    ASSERT_EQ(RunCli(args).exitCode, 0);
    const Bytes reference = DataChunk(ReadFile(dir.File("reference.wav")));

    args = c.conversion;
    args.insert(args.end(), {"--channels", std::to_string(c.channels), "-o", output, converted});
    const RunResult r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ExpectOutput(c.channels, c.input.rate, Widened(reference, c.own, c.channels));
    EXPECT_EQ(SoxiField(output, 'c'), std::to_string(c.channels));
    EXPECT_EQ(FfprobeStream(output)["channels"], std::to_string(c.channels));
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, ChannelsOption,
    ::testing::Values(
        ChannelsCase{"FourChannelMonoInvertedInto8",
                     {.channels = 2, .rate = 48000, .bits = 24},
                     {"-4", "--ch34", "mono-inverted"},
                     4,
                     8},
        ChannelsCase{"FourChannelSilent12Into5",
                     {.channels = 2, .rate = 44100, .bits = 16},
                     {"-4", "--zero-ch12", "--ch34", "mono"},
                     4,
                     5},
        ChannelsCase{"StereoInto8", {.channels = 2, .rate = 96000, .bits = 24}, {}, 2, 8},
        ChannelsCase{"MonoInto2", {.channels = 1, .rate = 48000, .bits = 16}, {}, 1, 2},
        ChannelsCase{"SixInto32", {.channels = 6, .rate = 48000, .bits = 24}, {}, 6, 32},
        ChannelsCase{"FlacFourChannelMonoInvertedInto8",
                     {.channels = 2, .rate = 44100, .bits = 16},
                     {"-4", "--ch34", "mono-inverted"},
                     4,
                     8,
                     true}),
    kit::ParamName);

using ChannelsOutput = CliCaseTest;

// aplay opens the output as 8 channels of S32_LE and plays its samples into ALSA's file
// plugin (whose slave, the null device, takes any count of channels).
TEST_F(ChannelsOutput, AplayPlaysEightChannelsIntoAlsasFilePlugin) {
    if (std::system("command -v aplay >/dev/null") != 0)
        GTEST_SKIP() << "aplay is missing (alsa-utils)";
    WriteInput(kit::NoiseWav({.channels = 2, .rate = 48000, .bits = 24}, 50000));
    ASSERT_EQ(Convert({"--channels", "8", "-4", "--ch34", "mono-inverted"}).exitCode, 0);
    const std::string played = dir.File("played.raw");
    std::ofstream(dir.File(".asoundrc")) << "pcm.capture {\n"
                                            "    type file\n"
                                            "    slave.pcm \"null\"\n"
                                            "    file \""
                                         << played
                                         << "\"\n"
                                            "    format \"raw\"\n"
                                            "}\n";
    RunOptions home;
    home.environment = {"HOME=" + dir.Path()};
    const RunResult aplay =
        cli_test::Run({"/bin/sh", "-c", "aplay -D capture \"$0\" 2>&1", output}, home);
    ASSERT_EQ(aplay.exitCode, 0) << aplay.out;
    EXPECT_NE(aplay.out.find("Signed 32 bit Little Endian, Rate 48000 Hz, Channels 8"),
              std::string::npos)
        << aplay.out;
    // aplay fills its last period with silence.
    const Bytes samples = DataChunk(ReadFile(output));
    Bytes got = ReadFile(played);
    ASSERT_GE(got.size(), samples.size());
    EXPECT_EQ(std::count(got.begin() + static_cast<long>(samples.size()), got.end(), 0),
              static_cast<long>(got.size() - samples.size()));
    got.resize(samples.size());
    EXPECT_EQ(Mismatch(got, samples), "");
}

TEST_F(ChannelsOutput, APipeGetsTheBytesOfTheFile) {
    WriteInput(kit::NoiseWav({.channels = 2, .rate = 44100, .bits = 16}, 40000));
    ASSERT_EQ(Convert({"--channels", "6"}).exitCode, 0);
    PipedCli cli({"--channels", "6", "-o", "-", "-"});
    cli.Feed(ReadFile(input));
    const RunResult r = cli.Finish();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Mismatch(Bytes(r.out.begin(), r.out.end()), ReadFile(output)), "");
}

TEST_F(ChannelsOutput, TheConversionsOwnCountChangesNoByte) {
    WriteInput(kit::NoiseWav({.channels = 2, .rate = 48000, .bits = 24}, 40000));
    for (const auto& [conversion, own] :
         {std::pair<std::vector<std::string>, const char*>{{}, "2"}, {{"-4"}, "4"}}) {
        std::vector<std::string> args = conversion;
        args.insert(args.end(), {"-o", dir.File("plain.wav"), input});
        ASSERT_EQ(RunCli(args).exitCode, 0);
        args = conversion;
        args.insert(args.end(), {"--channels", own, "-y"});
        ASSERT_EQ(Convert(args).exitCode, 0);
        EXPECT_EQ(Mismatch(ReadFile(output), ReadFile(dir.File("plain.wav"))), "") << own;
        ::unlink(dir.File("plain.wav").c_str());
    }
}

}  // namespace
}  // namespace cli_test
