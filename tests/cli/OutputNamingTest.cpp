// The command line's output names: a default that says which conversion the output holds,
// -o FILE exactly as given, the names of standard output, and no WAV data on a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CliHarness.h"

namespace cli_test {
namespace {

const char* const kFinishedLine = "ファイル書き込み終了";

class CliNames : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(input, kit::NoiseWav({.channels = 2, .rate = 44100, .bits = 16}, 44100));
    }
    // The conversion of `input` with `options` under a name given with -o.
    Bytes Reference(const std::vector<std::string>& options) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-q", "-o", dir.File("reference.wav"), input});
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadFile(dir.File("reference.wav"));
    }

    TempDir dir;
    std::string input = dir.File("take.wav");
};

// Both conversions of one input into one folder: two names, neither run refused.
TEST_F(CliNames, TheDefaultSaysWhichConversionTheOutputHolds) {
    ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0777), 0);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"-4"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-q", input});
        EXPECT_EQ(RunCli(args).exitCode, 0);
        args.insert(args.end() - 1, {"-d", dir.File("out")});
        EXPECT_EQ(RunCli(args).exitCode, 0);
    }
    for (const std::string& folder : {dir.Path(), dir.File("out")}) {
        ExpectOutputHeader(ReadFile(folder + "/take_32bit.wav"), 2, 44100);
        ExpectOutputHeader(ReadFile(folder + "/take_32bit_4ch.wav"), 4, 44100);
    }
}

TEST_F(CliNames, OutputNamesExactlyTheFileGiven) {
    const Bytes expected = Reference({});
    for (const char* name : {"x", "x.", "x.WAV.part"}) {
        SCOPED_TRACE(name);
        const RunResult r = RunCli({"-o", dir.File(name), input});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(HasLine(r.out, dir.File(name))) << "(2) logs another name:\n" << r.out;
        EXPECT_TRUE(ReadFile(dir.File(name)) == expected);
    }
    EXPECT_FALSE(Exists(dir.File("x.wav"))) << "an extension was added";
}

// Every name of standard output gives the stream, into a pipe or a file.
class StandardOutputName : public CliNames, public ::testing::WithParamInterface<const char*> {};

TEST_P(StandardOutputName, WritesTheStreamIntoAPipeOrAFile) {
    const Bytes expected = Reference({"-4"});
    const RunResult piped = RunCli({"-4", "-o", GetParam(), input});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(Mismatch(Bytes(piped.out.begin(), piped.out.end()), expected), "");
    EXPECT_TRUE(HasLine(piped.err, kFinishedLine)) << piped.err;

    RunOptions toFile;
    toFile.stdoutFile = dir.File("redirected.wav");
    const RunResult redirected = RunCli({"-4", "-o", GetParam(), input}, toFile);
    EXPECT_EQ(redirected.exitCode, 0) << redirected.err;
    EXPECT_EQ(Mismatch(ReadFile(toFile.stdoutFile), expected), "");
}

// A terminal gets the reason, not binary data, and nothing is read.
TEST_P(StandardOutputName, IsRefusedOnATerminal) {
    int status = 0;
    const std::string screen = RunOnTerminal({"-o", GetParam(), input}, status);
    ASSERT_TRUE(WIFEXITED(status)) << screen;
    EXPECT_EQ(WEXITSTATUS(status), 1) << screen;
    EXPECT_NE(screen.find("s32conv-cli: standard output: will not write a WAV file to a "
                          "terminal; redirect it or use -o FILE"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("RIFF"), std::string::npos)
        << "the input was read, or WAV data reached it";
}

INSTANTIATE_TEST_SUITE_P(Names, StandardOutputName,
                         ::testing::Values("-", "/dev/stdout", "/dev/fd/1"),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace cli_test
