// Inputs that hold less than their header promises convert what is there, and stderr warns
// with the duration actually converted; the log stays as the window's.
#include <gtest/gtest.h>

#include "CliCase.h"

namespace cli_test {
namespace {

// 2 s of 16-bit stereo at 44100 Hz claimed; 25000 frames (0.57 s) there.
constexpr size_t kHeld = 25000 * 4;

enum class Feed { File, Stdin };

struct WarningCase {
    const char* name;
    Feed feed;
    bool toStdout;
    std::vector<std::string> warnings;  // IN and OUT stand for the names the lines use
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Warnings(const std::string& err) {
    std::vector<std::string> lines;
    for (const auto& l : Lines(err))
        if (l.find(": warning: ") != std::string::npos) lines.push_back(l);
    return lines;
}

const kit::Format kStereo16{.channels = 2, .rate = 44100, .bits = 16};

using ShortInput = CliCaseWithParam<WarningCase>;

TEST_P(ShortInput, ConvertsWhatIsThereAndWarns) {
    const WarningCase& c = GetParam();
    const Bytes wav = kit::NoiseWav(kStereo16, 2 * 44100);
    const Bytes cut = WriteInput(Bytes(wav.begin(), wav.begin() + 44 + kHeld));

    PipedCli cli({"--log", "-o", c.toStdout ? "-" : output, c.feed == Feed::Stdin ? "-" : input});
    if (c.feed == Feed::Stdin) cli.Feed(cut);
    const RunResult r = cli.Finish();

    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> expected;
    for (std::string line : c.warnings) {
        if (const size_t at = line.find("IN"); at == 0) line.replace(0, 2, input);
        expected.push_back("s32conv-cli: " + line);
    }
    EXPECT_EQ(Warnings(r.err), expected) << r.err;
    EXPECT_TRUE(HasLine(c.toStdout ? r.err : r.out, "ファイル書き込み終了"));
    const Bytes file = c.toStdout ? Bytes(r.out.begin(), r.out.end()) : ReadFile(output);
    ASSERT_EQ(file.size(), 46 + 2 * kHeld);
    EXPECT_EQ(Mismatch(Bytes(file.begin() + 46, file.end()),
                       kit::WidenedTo32(Bytes(cut.begin() + 44, cut.end()), 2)),
              "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortInput,
    ::testing::Values(
        WarningCase{"ClaimsMoreThanTheFileHolds",
                    Feed::File,
                    false,
                    {"IN: warning: the data chunk claims 2.00 seconds, the file holds 0.57 "
                     "seconds; 0.57 seconds converted"}},
        WarningCase{"PipeEndsBeforeTheDataChunk",
                    Feed::Stdin,
                    false,
                    {"standard input: warning: the input ended before its data chunk did; "
                     "0.57 seconds converted"}},
        WarningCase{"PipeToPipe",
                    Feed::Stdin,
                    true,
                    {"standard input: warning: the input ended before its data chunk did; "
                     "0.57 seconds converted",
                     "standard output: warning: the header promises 2.00 seconds, 0.57 seconds "
                     "converted: the input's true length differs from what its header "
                     "promised"}}),
    kit::ParamName);

using WholeInput = CliCaseTest;

TEST_F(WholeInput, GivesNoWarning) {
    WriteInput(kit::NoiseWav(kStereo16, 44100));
    const RunResult r = Convert();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Warnings(r.err), std::vector<std::string>{}) << r.err;
}

}  // namespace
}  // namespace cli_test
