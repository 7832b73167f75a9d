// Inputs that hold less than their header promises convert what is there, and stderr warns
// with the duration actually converted; the log stays as the window's.
#include <gtest/gtest.h>

#include "CliHarness.h"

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

class ShortInput : public ::testing::TestWithParam<WarningCase> {};

TEST_P(ShortInput, ConvertsWhatIsThereAndWarns) {
    const WarningCase& c = GetParam();
    TempDir dir;
    const std::string whole = dir.File("whole.wav");
    MakeNoise({Maker::Sox, 16, 2, 44100, 2}, whole);
    const Bytes wav = ReadFile(whole);
    ASSERT_EQ(Le32(wav, 40), 2u * 44100 * 4) << "not the 44-byte header this case is built on";
    const Bytes cut(wav.begin(), wav.begin() + 44 + kHeld);
    const std::string input = dir.File("cut.wav");
    WriteFile(input, cut);
    const std::string output = dir.File("out.wav");

    PipedCli cli({"-o", c.toStdout ? "-" : output, c.feed == Feed::Stdin ? "-" : input});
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
    const Bytes peer = SoxS32(whole);
    EXPECT_EQ(Mismatch(Bytes(file.begin() + 46, file.end()),
                       Bytes(peer.begin(), peer.begin() + 2 * kHeld)),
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

TEST(WholeInput, GivesNoWarning) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    MakeNoise({Maker::Sox, 16, 2, 44100, 1}, input);
    const RunResult r = RunCli({"-o", dir.File("out.wav"), input});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Warnings(r.err), std::vector<std::string>{}) << r.err;
}

}  // namespace
}  // namespace cli_test
