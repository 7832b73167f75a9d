// Choosing the input through the command line: real files from sox and ffmpeg, inputs that
// cannot be read at all, and the command line itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "CliHarness.h"
#include "conv/Ch34Modes.h"

namespace cli_test {
namespace {

const char* const kWarning =
    "s32conv-cli: ご注意: "
    "このプログラムは動作の保障はありません。データ損失など、使用者の責任でお使いください。";
const char* const kCannotOpenLine = "ファイルがオープンできません。エラー ";

int CountLines(const std::string& text, const std::string& line) {
    int n = 0;
    for (const auto& l : Lines(text)) n += l == line;
    return n;
}

// Lines on stderr that tell why the run failed: everything except the start-up warning.
std::vector<std::string> ErrorLines(const std::string& err) {
    std::vector<std::string> lines;
    for (const auto& l : Lines(err))
        if (l != kWarning && !l.empty()) lines.push_back(l);
    return lines;
}

using kit::DirectoryEntries;

// --- Real files -------------------------------------------------------------------------

struct AcceptedCase {
    NoiseSpec spec;
    // What this peer writes, checked so that the case means what it says.
    uint16_t formatTag;
    uint32_t fmtChunkSize;
    const char* chunkAfterFmt;
};

void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << Describe(c.spec); }

class InspectAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(InspectAccepted, LogsTheHeaderAndExitsZero) {
    const AcceptedCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.File("in.wav");
    MakeNoise(c.spec, input);
    const Bytes file = ReadFile(input);
    ASSERT_EQ(Le16(file, 20), c.formatTag) << "the peer's fmt chunk changed";
    ASSERT_EQ(Le32(file, 16), c.fmtChunkSize) << "the peer's fmt chunk changed";
    ASSERT_EQ(std::string(file.begin() + 20 + c.fmtChunkSize, file.begin() + 24 + c.fmtChunkSize),
              c.chunkAfterFmt);

    const RunResult r = RunCli({"-n", input});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string bits = std::to_string(c.spec.bits);
    const std::string block = std::to_string(c.spec.bits / 8 * 2);
    EXPECT_TRUE(HasLine(r.out, " channel=2")) << r.out;
    EXPECT_TRUE(HasLine(r.out, " nbit=" + bits)) << r.out;
    EXPECT_TRUE(HasLine(r.out, " freq=" + std::to_string(c.spec.rate))) << r.out;
    EXPECT_TRUE(HasLine(r.out, " nblock=" + block)) << r.out;
    // The three summary lines close the log.
    const auto lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "データサイズは、" + bits + "ビットです。 ");
    EXPECT_EQ(lines[lines.size() - 2], "blockサイズは、" + block + "ビットです。 ");
    EXPECT_EQ(lines[lines.size() - 1], "チャンネル数は、2ビットです。 ");
    EXPECT_EQ(CountLines(r.err, kWarning), 1) << r.err;
    EXPECT_TRUE(ErrorLines(r.err).empty()) << r.err;
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.wav"})
        << "inspecting wrote a file";
}

INSTANTIATE_TEST_SUITE_P(PeerFiles, InspectAccepted,
                         ::testing::Values(
                             // 24-bit files come in the extensible form, sox's with a fact chunk,
                             // ffmpeg's with a LIST chunk before the data.
                             AcceptedCase{{Maker::Sox, 24, 2, 48000, 0.2}, 0xFFFE, 40, "fact"},
                             AcceptedCase{{Maker::Ffmpeg, 24, 2, 96000, 0.2}, 0xFFFE, 40, "LIST"},
                             AcceptedCase{{Maker::Sox, 16, 2, 44100, 0.2}, 1, 16, "data"},
                             AcceptedCase{{Maker::Ffmpeg, 16, 2, 44100, 0.2}, 1, 16, "LIST"}),
                         [](const auto& info) { return Describe(info.param.spec); });

struct RefusedCase {
    NoiseSpec spec;
    const char* logLine;  // a line the log must show, "" for none beyond the header
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << Describe(c.spec); }

class InspectRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(InspectRefused, ExitsOneWithAReason) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.File("in.wav");
    MakeNoise(c.spec, input);

    const RunResult r = RunCli({"-n", input});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out, " channel=" + std::to_string(c.spec.channels))) << r.out;
    EXPECT_TRUE(HasLine(r.out, " nbit=" + std::to_string(c.spec.bits))) << r.out;
    if (*c.logLine) {
        EXPECT_TRUE(HasLine(r.out, c.logLine)) << r.out;
    }
    const auto errors = ErrorLines(r.err);
    ASSERT_EQ(errors.size(), 1u) << r.err;
    EXPECT_NE(errors[0].find(input), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("not a stereo file"), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    PeerFiles, InspectRefused,
    ::testing::Values(RefusedCase{{Maker::Sox, 16, 1, 44100, 0.1},
                                  "エラー：　チェンネル数は２（ステレオ）しか選べません。"},
                      RefusedCase{{Maker::Ffmpeg, 24, 1, 48000, 0.1},
                                  "エラー：　チェンネル数は２（ステレオ）しか選べません。"},
                      RefusedCase{{Maker::Sox, 8, 2, 22050, 0.1}, ""},
                      RefusedCase{{Maker::Ffmpeg, 8, 2, 22050, 0.1}, ""},
                      // Already 32-bit: stereo, but not a sample size that the tool converts.
                      RefusedCase{{Maker::Sox, 32, 2, 48000, 0.1}, ""}),
    [](const auto& info) { return Describe(info.param.spec); });

TEST(Inspect, QuietPrintsNothing) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    MakeNoise({Maker::Sox, 16, 2, 44100, 0.1}, input);
    const RunResult r = RunCli({"-q", "-n", input});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// --- Inputs that are not readable files -----------------------------------------------------

enum class BadKind { Missing, Directory, Unreadable, Empty };

struct BadInputCase {
    const char* name;
    BadKind kind;
    std::vector<std::string> mode;  // the options before the input
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, ExitsOneWithAReasonAndWritesNothing) {
    const BadInputCase& c = GetParam();
    TempDir dir;
    std::string input = dir.File("in.wav");
    RunOptions options;
    switch (c.kind) {
    case BadKind::Missing:
        break;
    case BadKind::Directory:
        input = dir.File("folder.wav");
        ASSERT_EQ(::mkdir(input.c_str(), 0777), 0);
        break;
    case BadKind::Unreadable:
        MakeNoise({Maker::Sox, 16, 2, 44100, 0.1}, input);
        ASSERT_EQ(::chmod(input.c_str(), 0600), 0);  // root's, out of reach of the child
        options.unprivileged = true;
        break;
    case BadKind::Empty:
        WriteFile(input, {});
        break;
    }
    const auto before = DirectoryEntries(dir.Path());

    std::vector<std::string> args = c.mode;
    args.push_back(input);
    const RunResult r = RunCli(args, options);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const auto errors = ErrorLines(r.err);
    ASSERT_FALSE(errors.empty()) << "no reason on stderr; stdout:\n" << r.out;
    if (c.kind == BadKind::Empty) {
        // The file opens: the header reads as zeros and the log says why it stops there.
        EXPECT_TRUE(HasLine(r.out, " channel=0")) << r.out;
        EXPECT_NE(r.out.find("エラー"), std::string::npos) << r.out;
    } else {
        EXPECT_NE(errors.back().find(input + ": cannot be opened"), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.out), (std::vector<std::string>{input, kCannotOpenLine})) << r.out;
    }
    EXPECT_EQ(DirectoryEntries(dir.Path()), before) << "a refused input left a file behind";
}

const std::vector<std::string> kInspect{"-n"};
const std::vector<std::string> kConvert{"-y"};
const std::vector<std::string> kFour{"-y", "-4"};

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(BadInputCase{"MissingInspect", BadKind::Missing, kInspect},
                      BadInputCase{"MissingConvert", BadKind::Missing, kConvert},
                      BadInputCase{"DirectoryInspect", BadKind::Directory, kInspect},
                      BadInputCase{"DirectoryFourChannel", BadKind::Directory, kFour},
                      BadInputCase{"UnreadableInspect", BadKind::Unreadable, kInspect},
                      BadInputCase{"UnreadableConvert", BadKind::Unreadable, kConvert},
                      BadInputCase{"EmptyInspect", BadKind::Empty, kInspect},
                      BadInputCase{"EmptyConvert", BadKind::Empty, kConvert},
                      BadInputCase{"EmptyFourChannel", BadKind::Empty, kFour}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The command line -------------------------------------------------------------------------

class UsageError : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageError, ExitsTwoBeforeTouchingAnything) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    MakeNoise({Maker::Sox, 16, 2, 44100, 0.1}, input);
    std::vector<std::string> args;
    for (const auto& a : GetParam()) args.push_back(a == "IN" ? input : a);

    const RunResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "");
    const auto lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;  // what is wrong, then where to look
    EXPECT_EQ(lines[0].rfind("s32conv-cli: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "Try 's32conv-cli --help'.");
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.wav"});
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageError,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-y", "-4"},
                      std::vector<std::string>{"--bogus", "IN"},
                      std::vector<std::string>{"-x", "IN"}, std::vector<std::string>{"IN", "-o"},
                      std::vector<std::string>{"IN", "-t"},
                      std::vector<std::string>{"-4", "--ch34", "sideways", "IN"},
                      std::vector<std::string>{"IN", "-4", "--ch34"},
                      std::vector<std::string>{"--ch34", "mono", "IN"},
                      std::vector<std::string>{"--zero-ch12", "IN"},
                      std::vector<std::string>{"-o", "x.wav", "IN", "IN"},
                      std::vector<std::string>{"-o", "x.wav", "-d", ".", "IN"},
                      std::vector<std::string>{"--out", "x.wav", "IN"},  // --output or -dir
                      std::vector<std::string>{"--yes=1", "IN"},
                      std::vector<std::string>{"-j", "0", "IN", "IN"},
                      std::vector<std::string>{"-jfour", "IN", "IN"},
                      std::vector<std::string>{"-", "-o", "x.wav", "-"},
                      std::vector<std::string>{"-"},  // no name to make the output's from
                      std::vector<std::string>{"-n", "-d", ".", "IN"},
                      std::vector<std::string>{"-n", "-o", "x.wav", "IN"},
                      std::vector<std::string>{"-n", "-4", "IN"},
                      std::vector<std::string>{"-n", "--no-rf64", "IN"},
                      std::vector<std::string>{"--no-rf64=yes", "IN"}));

TEST(CommandLine, HelpNamesEveryOptionEveryModeAndAnExamplePerJob) {
    const RunResult r = RunCli({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    for (const char* option :
         {"-n,",     "--inspect",   "-o,",       "--output ", "-d,",       "--output-dir",
          "-t,",     "--seconds",   "-y,",       "--yes",     "-4,",       "--four-channel",
          "--ch34",  "--zero-ch12", "--no-rf64", "-j,",       "--jobs",    "-q,",
          "--quiet", "-h,",         "--help",    "-V,",       "--version", "INPUT..."})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    // Each mode's word with what it does, one line each (the table holds no regex signs).
    for (const conv::Ch34ModeRow& row : conv::kCh34Modes)
        EXPECT_TRUE(std::regex_search(
            r.out, std::regex(std::string("\\n +") + row.cliWord + " +" + row.description + "\\n")))
            << row.cliWord;
    // One example per job: a single file, four channels, a batch into a folder, a pipe.
    for (const char* example : {R"(\n +s32conv-cli (-[^4d ]\S* \S+ )*-o \S+ \S+\.wav\n)",
                                R"(\n +s32conv-cli [^\n|]*-4 [^\n|]*\.wav\n)",
                                R"(\n +s32conv-cli [^\n]*-d \S+ \S+\*\.wav\n)",
                                R"(\n +s32conv-cli [^\n]*-o - \S+\.wav \| aplay )"})
        EXPECT_TRUE(std::regex_search(r.out, std::regex(example))) << example;
    EXPECT_EQ(RunCli({"-h"}).out, r.out);
}

TEST(CommandLine, VersionIsTheNumberThenTheLicenseNotice) {
    const RunResult r = RunCli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::regex_match(r.out, std::regex("s32conv-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                                   "Copyright \\(C\\) [0-9]{4}.* .+\n"
                                                   "MIT License.*\n"
                                                   "(.+\n)*.*NO WARRANTY.*\n")))
        << r.out;
    EXPECT_EQ(RunCli({"-V"}).out, r.out);
}

}  // namespace
}  // namespace cli_test
