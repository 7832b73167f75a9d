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

namespace cli_test {
namespace {

// The RMS of the difference of two runs of 32-bit samples, past a tenth of them at either
// end (where the filters start and end), in dB against full scale.
double DifferenceDb(const Bytes& a, const Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    const size_t n = std::min(a.size(), b.size()) / 4;
    double sum = 0;
    for (size_t i = n / 10; i < n - n / 10; ++i) {
        const double d = static_cast<double>(static_cast<int32_t>(Le32(a, 4 * i))) -
                         static_cast<int32_t>(Le32(b, 4 * i));
        sum += d * d;
    }
    return n == 0 ? 0
                  : 10 * std::log10(sum / static_cast<double>(n - n / 10 * 2) /
                                    (4.0 * (1u << 30) * (1u << 30)));
}

// The frames that `frames` at `from` become at `to`: the duration, rounded half up.
int64_t FramesAt(int64_t frames, int64_t from, int64_t to) {
    return (2 * frames * to + from) / (2 * from);
}

struct Tones {
    int bits = 24;
    int channels = 2;
    int rate = 48000;
    double seconds = 2;
};

// A plain WAV of `t`: on each channel its own sum of four tones from 1 to 12 kHz, at -3 dBFS
// in all.
Bytes TonesWav(const Tones& t) {
    const auto frames = static_cast<size_t>(std::llround(t.seconds * t.rate));
    const int bytes = t.bits / 8;
    const double scale = std::ldexp(1.0, t.bits - 1) * 0.7 / 4;
    Bytes samples;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < t.channels; ++c) {
            double v = 0;
            for (const double hz : {997.0, 5003.0, 9007.0, 12007.0})
                v += std::sin(2 * 3.141592653589793 * (hz + 101 * c) * static_cast<double>(i) /
                              t.rate);
            const auto q = static_cast<int32_t>(std::lrint(v * scale));
            for (int b = 0; b < bytes; ++b) samples.push_back(static_cast<uint8_t>(q >> (8 * b)));
        }
    }
    const kit::Format format{.channels = static_cast<uint16_t>(t.channels),
                             .rate = static_cast<uint32_t>(t.rate),
                             .bits = static_cast<uint16_t>(t.bits)};
    return kit::PlainWav(format, samples);
}

struct RateCase {
    const char* name;
    Tones input;
    std::vector<std::string> options;
    int outRate;
    int outChannels;
    std::vector<std::string> soxRemix;  // sox's mix of the same conversion after its rate
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

using RateOption = CliCaseWithParam<RateCase>;

TEST_P(RateOption, ResamplesAsSoxDoesAndSaysSo) {
    const RateCase& c = GetParam();
    WriteInput(TonesWav(c.input));
    const RunResult r = Convert(c.options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "s32conv-cli: " + input + ": resampled from " + std::to_string(c.input.rate) +
                         " Hz to " + std::to_string(c.outRate) + " Hz\n");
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
        RateCase{"SixChannels", {16, 6, 48000, 1}, {"--rate", "44100"}, 44100, 6, {}}),
    kit::ParamName);

using RateOutput = CliCaseTest;

TEST_F(RateOutput, AnInputAtTheRateConvertsByteForByteAsWithoutTheOption) {
    struct Case {
        int rate;
        std::vector<std::string> options;
    } cases[] = {
        {48000, {"--rate", "48000"}},
        {96000, {"--max-rate", "96000"}},
        {88200, {"--max-rate", "96000"}},
        {44100, {"--max-rate", "48000", "-4", "--ch34", "mono"}},
    };
    for (const Case& c : cases) {
        WriteInput(kit::NoiseWav({.channels = 2, .rate = static_cast<uint32_t>(c.rate), .bits = 24},
                                 40000));
        std::vector<std::string> plain(c.options.begin() + 2, c.options.end());
        plain.insert(plain.end(), {"-o", dir.File("plain.wav"), input});
        ASSERT_EQ(RunCli(plain).exitCode, 0);
        std::vector<std::string> options = c.options;
        options.push_back("-y");
        const RunResult r = Convert(options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "") << c.rate;
        EXPECT_EQ(Mismatch(ReadFile(output), ReadFile(dir.File("plain.wav"))), "") << c.rate;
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

TEST_F(RateOutput, ALengthLimitCountsTheNewRatesFrames) {
    WriteInput(kit::NoiseWav({.channels = 2, .rate = 96000, .bits = 24}, 3 * 96000));
    ASSERT_EQ(Convert({"--rate", "48000"}).exitCode, 0);
    const Bytes whole = DataChunk(ReadFile(output));
    const RunResult r = Convert({"--rate", "48000", "-t", "1", "-y"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // One second is 48000 frames at 48 kHz: the two blocks of 32768 frames up to them.
    const Bytes limited = DataChunk(ReadFile(output));
    EXPECT_EQ(limited.size(), 2u * 32768 * 8);
    EXPECT_EQ(Mismatch(limited, Bytes(whole.begin(), whole.begin() + 2 * 32768 * 8)), "");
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
