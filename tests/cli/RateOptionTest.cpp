// --rate and --max-rate: an input of another rate is resampled, its output at the new rate
// as long as the input (the frames the resampler gives), its samples those of sox's
// `rate -v` within -140 dBFS (tones of the band both keep whole: sox's filter and ours part
// only near the Nyquist frequency), through either conversion; standard error says so. An
// input already at the rate converts byte for byte as without the option. A stream input,
// a pipe output, a length limit and a truncated input take the new rate's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "CliCase.h"
#include "Tones.h"

namespace cli_test {
namespace {

// `wav` encoded by flac beside it (in.flac for in.wav): an input whose decoded samples are
// those of `wav`.
std::string AsFlac(const std::string& wav) {
    const std::string flac = wav.substr(0, wav.rfind('.')) + ".flac";
    const RunResult r = Run({Flac(), "-s", "-f", "-o", flac, wav});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return flac;
}

struct RateCase {
    const char* name;
    Tones input;
    std::vector<std::string> options;
    int outRate;
    int outChannels;
    std::vector<std::string> soxRemix;  // sox's mix of the same conversion after its rate
    bool flac = false;                  // the input is the tones as FLAC, which the tool decodes
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

using RateOption = CliCaseWithParam<RateCase>;

TEST_P(RateOption, ResamplesAsSoxDoesAndSaysSo) {
    const RateCase& c = GetParam();
    WriteInput(TonesWav(c.input));
    const std::string converted = c.flac ? AsFlac(input) : input;
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", output, converted});
    const RunResult r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "s32conv-cli: " + converted + ": resampled from " +
                         std::to_string(c.input.rate) + " Hz to " + std::to_string(c.outRate) +
                         " Hz\n");
    const Bytes file = ReadFile(output);
    ExpectOutputHeader(file, c.outChannels, static_cast<uint32_t>(c.outRate));
    const auto inFrames = static_cast<int64_t>(std::llround(c.input.seconds * c.input.rate));
    EXPECT_EQ(static_cast<int64_t>(DataChunk(file).size()),
              FramesAt(inFrames, c.input.rate, c.outRate) * c.outChannels * 4);

    std::vector<std::string> effects{"rate", "-v", std::to_string(c.outRate)};
    if (!c.soxRemix.empty()) effects.push_back("remix");
    effects.insert(effects.end(), c.soxRemix.begin(), c.soxRemix.end());
    const double difference = DifferenceDb(DataChunk(file), SoxS32(input, effects));
    std::printf("    against sox: %.1f dB\n", difference);
    EXPECT_LE(difference, -140.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RateOption,
    ::testing::Values(
        RateCase{"Down96To48", {24, 2, 96000, 2}, {"--rate", "48000"}, 48000, 2, {}},
        RateCase{"Up44To96", {16, 2, 44100, 2}, {"--rate", "96000"}, 96000, 2, {}},
        RateCase{"FourChannelMonoInverted",
                 {24, 2, 96000, 2},
                 {"-4", "--ch34", "mono-inverted", "--rate", "44100"},
                 44100,
                 4,
                 {"1", "2", "1v0.5,2v0.5", "1v-0.5,2v-0.5"}},
        RateCase{"MaxRate192To96", {24, 2, 192000, 1}, {"--max-rate", "96000"}, 96000, 2, {}},
        RateCase{"MaxRate176To88", {24, 2, 176400, 1}, {"--max-rate", "96000"}, 88200, 2, {}},
        RateCase{"SixChannels", {16, 6, 48000, 1}, {"--rate", "44100"}, 44100, 6, {}},
        // Decoded inputs: the samples of the FLAC file's decoded WAV file (the tones) in sox.
        RateCase{"FlacUp44To48", {16, 2, 44100, 2}, {"--rate", "48000"}, 48000, 2, {}, true},
        RateCase{
            "FlacMaxRate192To96", {24, 2, 192000, 1}, {"--max-rate", "96000"}, 96000, 2, {}, true}),
    kit::ParamName);

using RateOutput = CliCaseTest;

TEST_F(RateOutput, AnInputAtTheRateConvertsByteForByteAsWithoutTheOption) {
    struct Case {
        int rate;
        std::vector<std::string> options;
        bool flac = false;
    } cases[] = {
        {48000, {"--rate", "48000"}},
        {96000, {"--max-rate", "96000"}},
        {88200, {"--max-rate", "96000"}},
        {44100, {"--max-rate", "48000", "-4", "--ch34", "mono"}},
        {96000, {"--max-rate", "96000"}, true},
        {88200, {"--max-rate", "96000", "-4"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + (c.flac ? " FLAC" : " WAV"));
        WriteInput(kit::NoiseWav({.channels = 2, .rate = static_cast<uint32_t>(c.rate), .bits = 24},
                                 40000));
        const std::string converted = c.flac ? AsFlac(input) : input;
        std::vector<std::string> plain(c.options.begin() + 2, c.options.end());
        plain.insert(plain.end(), {"-o", dir.File("plain.wav"), converted});
        ASSERT_EQ(RunCli(plain).exitCode, 0);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"-y", "-o", output, converted});
        const RunResult r = RunCli(options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(Mismatch(ReadFile(output), ReadFile(dir.File("plain.wav"))), "");
        ::unlink(dir.File("plain.wav").c_str());
    }
}

TEST_F(RateOutput, AStreamInAndAPipeOutGetTheBytesOfTheFiles) {
    WriteInput(kit::NoiseWav({.channels = 2, .rate = 96000, .bits = 24}, 150001));
    ASSERT_EQ(Convert({"--rate", "48000", "--channels", "4"}).exitCode, 0);
    const Bytes expected = ReadFile(output);
    for (const auto& [from, to] :
         {std::pair<const char*, const char*>{"-", "-"}, {"-", "out"}, {"in", "-"}}) {
        const std::string out = std::string(to) == "out" ? dir.File("stream.wav") : "-";
        PipedCli cli({"--rate", "48000", "--channels", "4", "-o", out,
                      std::string(from) == "-" ? "-" : input});
        if (std::string(from) == "-") cli.Feed(ReadFile(input));
        const RunResult r = cli.Finish();
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Bytes got = out == "-" ? Bytes(r.out.begin(), r.out.end()) : ReadFile(out);
        EXPECT_EQ(Mismatch(got, expected), "") << from << " to " << to;
    }
    // A stream whose header names no length (sizes 0xFFFFFFFF, as a pipe's writer leaves
    // them) is resampled to its end: the same samples, flushed as at a file's end.
    Bytes endless = ReadFile(input);
    PutLe32(endless, 4, 0xFFFFFFFFu);
    PutLe32(endless, 40, 0xFFFFFFFFu);
    PipedCli cli({"--rate", "48000", "--channels", "4", "-o", dir.File("endless.wav"), "-"});
    cli.Feed(endless);
    const RunResult r = cli.Finish();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Mismatch(DataChunk(kit::WithoutDs64Room(ReadFile(dir.File("endless.wav")))),
                       DataChunk(expected)),
              "");
}

// -t counts whole seconds of the input; the run ends after the block (32768 frames) that
// takes the frames past what those seconds are at the new rate.
TEST_F(RateOutput, ALengthLimitCountsTheNewRatesFrames) {
    struct Case {
        kit::Format input;
        std::vector<std::string> options;
        bool flac;
        int channels;
        size_t frames;
    } cases[] = {
        // 48000 frames: the two blocks up to them (96000 of the input would be three).
        {{.channels = 2, .rate = 96000, .bits = 24}, {"--rate", "48000"}, false, 2, 2 * 32768},
        {{.channels = 2, .rate = 96000, .bits = 24}, {"--rate", "48000"}, true, 2, 2 * 32768},
        // Beside the channels and the four-channel conversion: 48000 frames of 44100 (two
        // blocks either way); 96000 of 44100, three blocks where the input's would be two.
        {{.channels = 2, .rate = 44100, .bits = 16},
         {"--rate", "48000", "--channels", "8", "-4", "--ch34", "mono-inverted"},
         true,
         8,
         2 * 32768},
        {{.channels = 2, .rate = 44100, .bits = 16},
         {"--rate", "96000", "--channels", "8", "-4"},
         true,
         8,
         3 * 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.input.rate) + " to " + c.options[1] +
                     (c.flac ? " FLAC" : " WAV"));
        WriteInput(kit::NoiseWav(c.input, 3 * c.input.rate));
        const std::string converted = c.flac ? AsFlac(input) : input;
        auto run = [&](std::vector<std::string> extra, const std::string& from) {
            std::vector<std::string> args = c.options;
            args.insert(args.end(), extra.begin(), extra.end());
            args.insert(args.end(), {"-y", "-o", output, from});
            const RunResult r = RunCli(args);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            return ReadFile(output);
        };
        const Bytes whole = DataChunk(run({}, converted));
        const Bytes limited = run({"-t", "1"}, converted);
        ExpectOutputHeader(limited, c.channels, static_cast<uint32_t>(std::stoi(c.options[1])));
        const size_t bytes = c.frames * static_cast<size_t>(c.channels) * 4;
        ASSERT_EQ(DataChunk(limited).size(), bytes);
        EXPECT_EQ(Mismatch(DataChunk(limited), Bytes(whole.begin(), whole.begin() + bytes)), "");
        // The decoded input gives the bytes of its WAV file.
        if (c.flac) {
            EXPECT_EQ(Mismatch(limited, run({"-t", "1"}, input)), "");
        }
    }
}

TEST_F(RateOutput, ATruncatedInputIsToldInTheInputsSeconds) {
    // The data chunk claims three seconds at 96 kHz; the file holds two.
    Bytes wav = kit::NoiseWav({.channels = 2, .rate = 96000, .bits = 24}, 3 * 96000);
    wav.resize(44 + 2 * 96000 * 6);
    WriteInput(wav);
    const RunResult r = Convert({"--rate", "44100", "-4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + input +
                                   ": warning: the data chunk claims 3.00 seconds, the file "
                                   "holds 2.00 seconds; 2.00 seconds converted"))
        << r.err;
    EXPECT_EQ(DataChunk(ReadFile(output)).size(), 2u * 44100 * 16);
}

TEST_F(RateOutput, QuietLeavesOutTheLineOfTheResampling) {
    WriteInput(kit::NoiseWav({.channels = 2, .rate = 96000, .bits = 16}, 20000));
    const RunResult r = Convert({"-q", "--rate", "48000"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace cli_test
