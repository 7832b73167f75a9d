// The start-up warning of the window is for a person: a run prints it once on a terminal's
// standard error, never on a pipe's or a file's; --help, --version and the manual carry it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "CliHarness.h"

namespace cli_test {
namespace {

const std::string kDisclaimer =
    "ご注意: "
    "このプログラムは動作の保障はありません。データ損失など、使用者の責任でお使いください。";

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

enum class Stderr { Terminal, Pipe, File };

struct DisclaimerCase {
    const char* name;
    Stderr stderrIs;
    std::vector<std::string> options;  // before the two inputs
    int shown;                         // how often the run prints it
};

void PrintTo(const DisclaimerCase& c, std::ostream* os) { *os << c.name; }

class Disclaimer : public ::testing::TestWithParam<DisclaimerCase> {};

TEST_P(Disclaimer, ReachesATerminalOnly) {
    const DisclaimerCase& c = GetParam();
    TempDir dir;
    const std::string one = dir.File("one.wav"), two = dir.File("two.wav");
    for (const std::string& input : {one, two})
        WriteFile(input, kit::NoiseWav({.channels = 2, .rate = 44100, .bits = 16}, 4410));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-d", dir.Path(), one, two});

    std::string err;
    int exitCode = -1;
    if (c.stderrIs == Stderr::Terminal) {
        int status = 0;
        err = RunOnTerminal(args, status);
        if (WIFEXITED(status)) exitCode = WEXITSTATUS(status);
    } else {
        RunOptions options;
        if (c.stderrIs == Stderr::File) options.stderrFile = dir.File("err.txt");
        const RunResult r = RunCli(args, options);
        exitCode = r.exitCode;
        err = r.err;
        if (c.stderrIs == Stderr::File) {
            const Bytes file = ReadFile(options.stderrFile);
            err.assign(file.begin(), file.end());
        }
    }
    EXPECT_EQ(exitCode, 0) << err;
    EXPECT_EQ(Count(err, kDisclaimer), c.shown) << err;
    EXPECT_EQ(Count(err, "s32conv-cli: " + kDisclaimer), c.shown) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Disclaimer,
    ::testing::Values(DisclaimerCase{"Terminal", Stderr::Terminal, {}, 1},
                      DisclaimerCase{"TerminalJobsAtOnce", Stderr::Terminal, {"-j", "2"}, 1},
                      DisclaimerCase{"TerminalQuiet", Stderr::Terminal, {"-q"}, 0},
                      DisclaimerCase{"Pipe", Stderr::Pipe, {}, 0},
                      DisclaimerCase{"PipeJobsAtOnce", Stderr::Pipe, {"-j", "2"}, 0},
                      DisclaimerCase{"File", Stderr::File, {}, 0}),
    kit::ParamName);

TEST(Disclaimer, StandsInTheHelpTheVersionAndTheManual) {
    for (const char* option : {"--help", "--version"}) {
        const RunResult r = RunCli({option});
        EXPECT_EQ(r.exitCode, 0) << option;
        EXPECT_EQ(Count(r.out, kDisclaimer + "\n"), 1) << option << ":\n" << r.out;
        EXPECT_EQ(r.err, "") << option;
    }
    // The manual gives the warning a line for each sentence, as a line of Japanese text
    // has no blank that a formatter could break it at.
    const Bytes bytes = ReadFile(MAN_PAGE_SOURCE);
    const std::string page(bytes.begin(), bytes.end());
    for (const char* sentence : {"\nご注意:\n", "\nこのプログラムは動作の保障はありません。\n",
                                 "\nデータ損失など、使用者の責任でお使いください。\n"})
        EXPECT_EQ(Count(page, sentence), 1) << sentence;
}

}  // namespace
}  // namespace cli_test
