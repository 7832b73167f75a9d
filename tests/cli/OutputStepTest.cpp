// -o goes through the output step for every input the same-channel conversion takes, and
// -y deletes an existing output only when the run can go on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "CliCase.h"

namespace cli_test {
namespace {

const char* const kFinishedLine = "ファイル書き込み終了";

// --- -o for inputs that the window offers no (2) for ----------------------------------------

struct NamedCase {
    const char* name;
    kit::Format format;
    const char* refusal;  // "" when it converts; else the reason after "s32conv-cli: IN: "
    const char* logLine;  // the refusal's line in the log
};

void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

using NamedOutput = CliCaseWithParam<NamedCase>;

// The 32-bit samples of `samples` of `bytes` bytes each: a WAV file's 8-bit samples are
// unsigned (0x80 is silence), wider ones signed.
Bytes SamplesIn32(const Bytes& samples, unsigned bytes) {
    if (bytes != 1) return kit::WidenedTo32(samples, bytes);
    Bytes out;
    for (const uint8_t b : samples) out.insert(out.end(), {0, 0, 0, static_cast<uint8_t>(b ^ 0x80)});
    return out;
}

TEST_P(NamedOutput, IsTakenThroughTheOutputStep) {
    const NamedCase& c = GetParam();
    const Bytes wav = WriteInput(kit::NoiseWav(c.format, c.format.rate));

    const RunResult r = Convert({}, {.log = true});
    EXPECT_TRUE(HasLine(r.out, output)) << "no path line of the output step:\n" << r.out;
    EXPECT_FALSE(Exists(dir.File("in_32bit.wav"))) << "written under the default name";
    if (*c.refusal) {
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + input + ": " + c.refusal)) << r.err;
        EXPECT_TRUE(HasLine(r.out, c.logLine)) << r.out;
        EXPECT_FALSE(Exists(output));
        return;
    }
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out, kFinishedLine)) << r.out;
    ExpectOutput(c.format.channels, c.format.rate, SamplesIn32(DataChunk(wav), c.format.bits / 8u));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NamedOutput,
    ::testing::Values(NamedCase{"Mono24", {.channels = 1, .rate = 48000, .bits = 24}, "", ""},
                      NamedCase{"Six16", {.channels = 6, .rate = 48000, .bits = 16}, "", ""},
                      // Decoded: its samples become 32-bit ones.
                      NamedCase{"Mono8", {.channels = 1, .rate = 8000, .bits = 8}, "", ""},
                      NamedCase{"NoChannels",
                                {.channels = 0, .rate = 8000, .bits = 16, .blockAlign = 4},
                                "the channel count is not valid",
                                "チャンネル数が正しくありません。エラー"}),
    kit::ParamName);

// --- -y and a run that is refused -----------------------------------------------------------

struct RefusedRunCase {
    const char* name;
    // Writes the input at `in`; returns the options before "-y -o OUT IN".
    std::function<std::vector<std::string>(const std::string& in)> prepare;
    const char* reason;  // part of the stderr line
};

void PrintTo(const RefusedRunCase& c, std::ostream* os) { *os << c.name; }

std::vector<RefusedRunCase> RefusedRuns() {
    return {
        {"NoDataChunk",
         [](const std::string& in) {
             WriteFile(in, kit::WavWithoutDataChunk());
             return std::vector<std::string>{};
         },
         "no data chunk found"},
        {"UndecodableFlac",
         [](const std::string& in) {
             Bytes flac{'f', 'L', 'a', 'C'};
             const Bytes junk = kit::RandomBytes(2000, 5);
             flac.insert(flac.end(), junk.begin(), junk.end());
             WriteFile(in, flac);
             return std::vector<std::string>{};
         },
         "a FLAC file that the decoder cannot read: "},
        {"FourChannelsFromMono",
         [](const std::string& in) {
             WriteFile(in, kit::NoiseWav({.channels = 1, .rate = 44100, .bits = 16}, 22050));
             return std::vector<std::string>{"-4"};
         },
         "the four-channel conversion takes stereo input only"},
        {"PastFourGiB",
         [](const std::string& in) {
             // 2.25 GiB of 16-bit samples widen to 4.5 GiB; the file is sparse. Refused
             // only when RF64 is.
             const uint32_t dataSize = 0x90000000u;
             WriteFile(in,
                       kit::PlainWavHeader({.channels = 2, .rate = 48000, .bits = 16}, dataSize));
             EXPECT_EQ(::truncate(in.c_str(), 44 + static_cast<off_t>(dataSize)), 0);
             return std::vector<std::string>{"--no-rf64"};
         },
         "would pass the 4 GiB that a WAV file can hold"},
    };
}

using YesAndARefusal = CliCaseWithParam<RefusedRunCase>;

TEST_P(YesAndARefusal, LeavesTheExistingOutputAsItIs) {
    const RefusedRunCase& c = GetParam();
    const Bytes kept = kit::PatternBytes(1000);
    WriteFile(output, kept);
    std::vector<std::string> args = c.prepare(input);
    args.insert(args.end(), {"-y", "-o", output, input});

    const RunResult r = RunCli(args, {.log = true});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_FALSE(HasLine(r.out, "ファイルの削除に失敗しました。エラー")) << r.out;
    ASSERT_TRUE(Exists(output)) << "the existing output was deleted";
    EXPECT_TRUE(ReadFile(output) == kept) << "the existing output changed";
}

INSTANTIATE_TEST_SUITE_P(Refusals, YesAndARefusal, ::testing::ValuesIn(RefusedRuns()),
                         kit::ParamName);

}  // namespace
}  // namespace cli_test
