// The length limit as -t sets it, and chunks that follow the sample data (in the files sox
// and ffmpeg write: their layouts are the point there).
#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <string>

#include "CliCase.h"

namespace cli_test {
namespace {

const char* const kFinishedLine = "ファイル書き込み終了";

std::vector<std::string> Remix1212(bool four) {
    return four ? std::vector<std::string>{"remix", "1", "2", "1", "2"}
                : std::vector<std::string>{};
}

// --- The length limit -----------------------------------------------------------------------

struct LimitCase {
    const char* name;
    kit::Format format;
    size_t inputFrames;
    std::vector<std::string> options;  // -t and the rest
    size_t frames;                     // what the output holds
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

using LengthLimit = CliCaseWithParam<LimitCase>;

TEST_P(LengthLimit, StopsAfterTheBlockThatPassesIt) {
    const LimitCase& c = GetParam();
    const Bytes samples = DataChunk(WriteInput(kit::NoiseWav(c.format, c.inputFrames)));
    const bool four = std::find(c.options.begin(), c.options.end(), "-4") != c.options.end();
    const int channels = four ? 4 : 2;

    const RunResult r = Convert(c.options, {.log = true});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out, kFinishedLine)) << r.out;

    Bytes expected = kit::WidenedTo32(samples, c.format.bits / 8);
    if (four) expected = kit::StereoTwice(expected);
    ASSERT_GE(expected.size(), c.frames * channels * 4) << "the input is shorter than the case";
    expected.resize(c.frames * channels * 4);
    ExpectOutput(channels, c.format.rate, expected);
    EXPECT_EQ(SoxiField(output, 's'), std::to_string(c.frames));
}

const kit::Format kStereo16At44100{.channels = 2, .rate = 44100, .bits = 16};
const kit::Format kStereo24At44100{.channels = 2, .rate = 44100, .bits = 24};
const kit::Format kStereo16At32768{.channels = 2, .rate = 32768, .bits = 16};

INSTANTIATE_TEST_SUITE_P(
    Cases, LengthLimit,
    ::testing::Values(
        // 44100 frames end within the second block of 32768.
        LimitCase{"OneSecond16", kStereo16At44100, 3 * 44100, {"-t", "1"}, 65536},
        LimitCase{"OneSecond24FourChannel", kStereo24At44100, 3 * 44100, {"-4", "-t", "1"}, 65536},
        // 32768 frames fill the first block exactly without passing the limit.
        LimitCase{"BlockEndsAtTheLimit", kStereo16At32768, 3 * 32768, {"-t", "1"}, 65536},
        LimitCase{"BlockEndsAtTheLimitFourChannel",
                  kStereo16At32768,
                  3 * 32768,
                  {"-4", "-t", "1"},
                  65536},
        LimitCase{"TwoSeconds24", kStereo24At44100, 3 * 44100, {"--seconds", "2"}, 98304},
        // Longer than the input: all of it.
        LimitCase{"BeyondTheEnd", kStereo16At44100, 3 * 44100, {"-t", "10"}, 132300},
        LimitCase{"BeyondTheEndFourChannel", kStereo16At44100, 100000, {"-4", "-t", "3"}, 100000}),
    kit::ParamName);

// A dot is the decimal point of -t in every locale, and so is the locale's own separator;
// the log shows the number as the window does, in the locale's notation.
struct LocaleCase {
    const char* name;
    const char* locale;
    const char* seconds;
    int exitCode;
    const char* logged;  // the number in the log line; "" for a usage error
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

using LimitInLocale = CliCaseWithParam<LocaleCase>;

TEST_P(LimitInLocale, ReadsADotAndTheLocalesSeparator) {
    const LocaleCase& c = GetParam();
    if (const locale_t probe = ::newlocale(LC_ALL_MASK, c.locale, nullptr))
        ::freelocale(probe);
    else
        GTEST_SKIP() << c.locale << " is not installed (scripts/test.sh generates it)";
    WriteInput(kit::NoiseWav(kStereo16At44100, 4 * 44100));
    RunOptions options;
    options.environment = {std::string("LC_ALL=") + c.locale, std::string("LANG=") + c.locale};
    options.log = true;

    const RunResult r = Convert({"-t", c.seconds}, options);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    if (c.exitCode != 0) {
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(Exists(output));
        return;
    }
    EXPECT_TRUE(HasLine(r.out, std::string("先頭からの長さ　およそ") + c.logged)) << r.out;
    // 2.5 seconds count as 2: 88200 frames end within the third block of 32768.
    EXPECT_EQ(ReadFile(output).size(), 46u + 3 * 32768 * 2 * 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LimitInLocale,
    ::testing::Values(LocaleCase{"GermanDot", "de_DE.UTF-8", "2.5", 0, "2,5"},
                      LocaleCase{"GermanComma", "de_DE.UTF-8", "2,5", 0, "2,5"},
                      LocaleCase{"GermanExponent", "de_DE.UTF-8", "0.25e1", 0, "2,5"},
                      LocaleCase{"CDot", "C.UTF-8", "2.5", 0, "2.5"},
                      // The C locale's separator is the dot alone.
                      LocaleCase{"CComma", "C.UTF-8", "2,5", 2, ""}),
    kit::ParamName);

// --- A chunk after the samples --------------------------------------------------------------

struct TrailingCase {
    const char* name;
    NoiseSpec spec;
    bool four;
};

void PrintTo(const TrailingCase& c, std::ostream* os) { *os << c.name; }

using TrailingChunk = CliCaseWithParam<TrailingCase>;

TEST_P(TrailingChunk, IsNotConverted) {
    const TrailingCase& c = GetParam();
    MakeNoise(c.spec, input);
    Bytes wav = ReadFile(input);
    const size_t frames = DataChunk(wav).size() / (c.spec.bits / 8 * 2);
    using namespace std::string_literals;
    const std::string list = "LIST\x1a\0\0\0INFOISFT\x0e\0\0\0trailing test\0"s;
    ASSERT_EQ(list.size(), 8u + 26u);
    wav.insert(wav.end(), list.begin(), list.end());
    PutLe32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
    WriteFile(input, wav);
    const Bytes peer = SoxS32(input, Remix1212(c.four));
    ASSERT_EQ(peer.size(), frames * (c.four ? 16 : 8)) << "sox does not take the file as intended";

    const RunResult r =
        Convert(c.four ? std::vector<std::string>{"-4"} : std::vector<std::string>{});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;

    const Bytes file = ReadFile(output);
    ExpectOutputHeader(file, c.four ? 4 : 2, c.spec.rate);
    EXPECT_EQ(Le32(file, 42), frames * (c.four ? 16 : 8));
    EXPECT_EQ(Mismatch(OutputSamples(), peer), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrailingChunk,
    ::testing::Values(TrailingCase{"Sox16", {Maker::Sox, 16, 2, 44100, 1}, false},
                      TrailingCase{"Sox24WithFact", {Maker::Sox, 24, 2, 48000, 1}, false},
                      TrailingCase{"Ffmpeg24FourChannel", {Maker::Ffmpeg, 24, 2, 48000, 1}, true}),
    kit::ParamName);

}  // namespace
}  // namespace cli_test
