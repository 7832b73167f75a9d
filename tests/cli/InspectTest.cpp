// Choosing the input through the command line: real files from sox and ffmpeg (their layouts),
// files built from bytes, inputs that cannot be read at all, and the command line itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>

#include "CliCase.h"
#include "OptionTable.h"
#include "SparseFile.h"

namespace cli_test {
namespace {

const char* const kWarning =
    "s32conv-cli: ご注意: "
    "このプログラムは動作の保障はありません。データ損失など、使用者の責任でお使いください。";
const char* const kCannotOpenLine = "ファイルがオープンできません。エラー ";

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

using InspectAccepted = CliCaseWithParam<AcceptedCase>;

TEST_P(InspectAccepted, LogsTheHeaderAndExitsZero) {
    const AcceptedCase& c = GetParam();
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
    EXPECT_EQ(r.err, "") << "a pipe's stderr gets no start-up warning";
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

// -n answers for the command line it is given: its exit status and its stderr are those of
// the same command without -n, its log is the start of that command's log, and it writes
// nothing.
struct AnswerCase {
    const char* name;
    std::function<void(const std::string&)> make;  // writes the input
    std::vector<std::string> options;              // besides -n
    int exitCode;
    const char* reason;           // on stderr after the file's name; "" when it is accepted
    const char* file = "in.wav";  // the file the reason names
    const char* next = "";        // the line after the reason, after the file's name
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// A tenth of a second of noise in `format`.
auto Noise(kit::Format format) {
    return [format](const std::string& path) {
        WriteFile(path, kit::NoiseWav(format, format.rate / 10));
    };
}

// 2.25 GiB of 16-bit stereo samples, a hole on the disk, that widen past 4 GiB.
void PastFourGiB(const std::string& path) {
    const uint32_t dataSize = 0x90000000u;
    const Bytes header = kit::PlainWavHeader({.channels = 2, .rate = 48000, .bits = 16}, dataSize);
    ASSERT_TRUE(WriteSparseFile(path, 44 + int64_t{dataSize}, {{0, header}}));
}

// 1 GiB of 16-bit stereo samples at 48 kHz: 2 GiB of output at their rate and channels.
void OneGiB(const std::string& path) {
    const uint32_t dataSize = 0x40000000u;
    const Bytes header = kit::PlainWavHeader({.channels = 2, .rate = 48000, .bits = 16}, dataSize);
    ASSERT_TRUE(WriteSparseFile(path, 44 + int64_t{dataSize}, {{0, header}}));
}

const char* const kNeedsStereo = "the four-channel conversion takes stereo input only";

using InspectAnswers = CliCaseWithParam<AnswerCase>;

TEST_P(InspectAnswers, AsTheSameCommandWithoutItWould) {
    const AnswerCase& c = GetParam();
    c.make(input);

    std::vector<std::string> args = c.options;
    args.push_back(input);
    std::vector<std::string> inspect = args;
    inspect.insert(inspect.begin(), "-n");
    const RunResult n = RunCli(inspect);
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.wav"})
        << "inspecting wrote a file";
    // -n prints its log without --log; the conversion's is asked for.
    const RunResult convert = RunCli(args, {.log = true});

    EXPECT_EQ(n.exitCode, c.exitCode) << n.out << n.err;
    EXPECT_EQ(convert.exitCode, c.exitCode) << convert.err;
    EXPECT_EQ(n.err, convert.err);
    if (*c.reason) {
        const std::string name = "s32conv-cli: " + dir.File(c.file) + ": ";
        EXPECT_EQ(n.err, name + c.reason + "\n" + (*c.next ? name + c.next + "\n" : ""));
    } else {
        EXPECT_EQ(n.err, "");
    }
    ASSERT_FALSE(n.out.empty());
    EXPECT_EQ(convert.out.substr(0, n.out.size()), n.out) << "-n's log is not (1)'s";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InspectAnswers,
    ::testing::Values(
        AnswerCase{"Mono16", Noise({.channels = 1, .rate = 44100, .bits = 16}), {}, 0, ""},
        AnswerCase{"Mono16FourChannels",
                   Noise({.channels = 1, .rate = 44100, .bits = 16}),
                   {"-4"},
                   1,
                   kNeedsStereo},
        AnswerCase{"Mono24", Noise({.channels = 1, .rate = 48000, .bits = 24}), {}, 0, ""},
        AnswerCase{"Mono24FourChannels",
                   Noise({.channels = 1, .rate = 48000, .bits = 24}),
                   {"-4"},
                   1,
                   kNeedsStereo},
        AnswerCase{"Six16", Noise({.channels = 6, .rate = 48000, .bits = 16}), {}, 0, ""},
        AnswerCase{"Six16FourChannels",
                   Noise({.channels = 6, .rate = 48000, .bits = 16}),
                   {"-4"},
                   1,
                   kNeedsStereo},
        AnswerCase{"Stereo16", Noise({.channels = 2, .rate = 44100, .bits = 16}), {}, 0, ""},
        AnswerCase{"Stereo16FourChannelsMonoSilent12",
                   Noise({.channels = 2, .rate = 44100, .bits = 16}),
                   {"-4", "--ch34", "mono", "--zero-ch12", "-t", "1"},
                   0,
                   ""},
        AnswerCase{"Stereo24FourChannels",
                   Noise({.channels = 2, .rate = 96000, .bits = 24}),
                   {"-4"},
                   0,
                   ""},
        // Decoded: 8-bit and 32-bit samples are presented as 32-bit ones, which both
        // conversions take.
        AnswerCase{"Stereo8", Noise({.channels = 2, .rate = 22050, .bits = 8}), {}, 0, ""},
        AnswerCase{"Stereo8FourChannels",
                   Noise({.channels = 2, .rate = 22050, .bits = 8}),
                   {"-4"},
                   0,
                   ""},
        AnswerCase{"Stereo32", Noise({.channels = 2, .rate = 48000, .bits = 32}), {}, 0, ""},
        AnswerCase{"Mono32FourChannels",
                   Noise({.channels = 1, .rate = 48000, .bits = 32}),
                   {"-4"},
                   1,
                   kNeedsStereo},
        AnswerCase{"NoDataChunk",
                   [](const std::string& path) { WriteFile(path, kit::WavWithoutDataChunk()); },
                   {},
                   1,
                   "no data chunk found"},
        // The output's size counts with --no-rf64, and -t makes it small enough.
        AnswerCase{"PastFourGiBNoRf64",
                   PastFourGiB,
                   {"--no-rf64"},
                   1,
                   "would pass the 4 GiB that a WAV file can hold; -t converts the start",
                   "in_32bit.wav"},
        AnswerCase{"PastFourGiBNoRf64FirstSecond", PastFourGiB, {"--no-rf64", "-t", "1"}, 0, ""},
        // Silent channels and a higher rate count in the output's size.
        AnswerCase{"OneGiBNoRf64", OneGiB, {"--no-rf64"}, 0, ""},
        AnswerCase{"OneGiBIntoFourChannelsNoRf64",
                   OneGiB,
                   {"--no-rf64", "--channels", "4"},
                   1,
                   "would pass the 4 GiB that a WAV file can hold; -t converts the start",
                   "in_32bit.wav"},
        AnswerCase{"OneGiBAt96kNoRf64",
                   OneGiB,
                   {"--no-rf64", "--rate", "96000"},
                   1,
                   "would pass the 4 GiB that a WAV file can hold; -t converts the start",
                   "in_32bit.wav"},
        AnswerCase{"Six16IntoTwoChannels",
                   Noise({.channels = 6, .rate = 48000, .bits = 16}),
                   {"--channels", "2"},
                   1,
                   "the conversion makes 6 channels, more than the 2 asked for"}),
    kit::ParamName);

struct ShapeCase {
    const char* name;
    kit::Format format;
    std::vector<std::string> options;
    const char* answer;  // after "INPUT: the output: "
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

using InspectShape = CliCaseWithParam<ShapeCase>;

// Beside --channels, --rate or --max-rate, -n says which channels and rate the output
// would have, and writes nothing.
TEST_P(InspectShape, SaysTheOutputsChannelsAndRate) {
    const ShapeCase& c = GetParam();
    WriteInput(kit::NoiseWav(c.format, 4800));
    std::vector<std::string> args{"-n"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(input);
    const RunResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "s32conv-cli: " + input + ": the output: " + c.answer + "\n");
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.wav"});
}

INSTANTIATE_TEST_SUITE_P(
    Options, InspectShape,
    ::testing::Values(ShapeCase{"Rate",
                                {.channels = 2, .rate = 96000, .bits = 24},
                                {"--rate", "48000"},
                                "2 channels at 48000 Hz, resampled from 96000 Hz"},
                      ShapeCase{"RateOfTheInput",
                                {.channels = 1, .rate = 48000, .bits = 16},
                                {"--rate", "48000"},
                                "1 channel at 48000 Hz"},
                      ShapeCase{"MaxRate",
                                {.channels = 2, .rate = 176400, .bits = 24},
                                {"--max-rate", "96000", "-4"},
                                "4 channels at 88200 Hz, resampled from 176400 Hz"},
                      ShapeCase{"Channels",
                                {.channels = 2, .rate = 44100, .bits = 16},
                                {"-4", "--channels", "8"},
                                "8 channels at 44100 Hz"},
                      ShapeCase{"ChannelsOfTheInput",
                                {.channels = 6, .rate = 48000, .bits = 16},
                                {"--channels", "6", "--max-rate", "96000"},
                                "6 channels at 48000 Hz"}),
    kit::ParamName);

const kit::Format kStereo16{.channels = 2, .rate = 44100, .bits = 16};

using Inspect = CliCaseTest;

TEST_F(Inspect, QuietPrintsNothing) {
    WriteInput(kit::NoiseWav(kStereo16, 4410));
    const RunResult r = RunCli({"-q", "-n", input});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// --- Inputs that are not readable files -----------------------------------------------------

enum class BadKind { Missing, Unreadable, Empty };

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
    case BadKind::Unreadable:
        WriteFile(input, kit::NoiseWav(kStereo16, 4410));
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
    options.log = true;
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
                      BadInputCase{"UnreadableInspect", BadKind::Unreadable, kInspect},
                      BadInputCase{"UnreadableConvert", BadKind::Unreadable, kConvert},
                      BadInputCase{"EmptyInspect", BadKind::Empty, kInspect},
                      BadInputCase{"EmptyConvert", BadKind::Empty, kConvert},
                      BadInputCase{"EmptyFourChannel", BadKind::Empty, kFour}),
    kit::ParamName);

// --- The command line -------------------------------------------------------------------------

struct UsageCase {
    std::vector<std::string> args;  // "IN" stands for the input
    const char* line = nullptr;     // what is wrong, word for word, where a case says it
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << ' ';
}

using UsageError = CliCaseWithParam<UsageCase>;

TEST_P(UsageError, ExitsTwoBeforeTouchingAnything) {
    const UsageCase& c = GetParam();
    WriteInput(kit::NoiseWav(kStereo16, 4410));
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(a == "IN" ? input : a);

    const RunResult r = RunCli(args, {.log = true});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "");
    const auto lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;  // what is wrong, then where to look
    EXPECT_EQ(lines[0].rfind("s32conv-cli: ", 0), 0u) << lines[0];
    if (c.line) {
        EXPECT_EQ(lines[0], c.line);
    }
    EXPECT_EQ(lines[1], "Try 's32conv-cli --help'.");
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.wav"});
}

const char* const kNotSeconds =
    "s32conv-cli: -t takes a number of seconds such as 30 or 2.5, not 'abc'";
const char* const kNotARate =
    "s32conv-cli: --rate takes a rate in Hz from 8000 to 768000, not 'abc'";

INSTANTIATE_TEST_SUITE_P(CommandLines, UsageError,
                         ::testing::ValuesIn(std::vector<UsageCase>{
                             {{}},
                             {{"-y", "-4"}},
                             {{"--bogus", "IN"}},
                             {{"-x", "IN"}},
                             {{"IN", "-o"}},
                             {{"IN", "-t"}},
                             {{"-4", "--ch34", "sideways", "IN"}},
                             {{"IN", "-4", "--ch34"}},
                             {{"--ch34", "mono", "IN"}},
                             {{"--zero-ch12", "IN"}},
                             {{"-o", "x.wav", "IN", "IN"}},
                             {{"-o", "x.wav", "-d", ".", "IN"}},
                             {{"--out", "x.wav", "IN"}},  // --output or -dir
                             {{"--yes=1", "IN"}},
                             {{"-j", "0", "IN", "IN"}},
                             {{"-jfour", "IN", "IN"}},
                             {{"-", "-o", "x.wav", "-"}},
                             {{"-"}},  // no name to make the output's from
                             {{"-n", "-d", ".", "IN"}},
                             {{"-n", "-o", "x.wav", "IN"}},
                             {{"-n", "-y", "IN"}},
                             {{"-n", "-4", "-o", "x.wav", "IN"}},
                             // Read before anything else: nothing is read when they are wrong.
                             {{"-t", "abc", "IN"}, kNotSeconds},
                             {{"-t", "", "IN"}},
                             {{"-t", "inf", "IN"}},
                             {{"-t", "nan", "IN"}},
                             {{"-t", "-inf", "-n", "IN"}},
                             {{"-t", "1e99", "IN"}},  // past a 32-bit float
                             {{"-d", "", "IN"}},
                             {{"--no-rf64=yes", "IN"}},
                             {{"-4", "-t", "abc", "IN"}, kNotSeconds},
                             {{"--rate", "abc", "IN"}, kNotARate},
                             {{"--rate", "7999", "IN"}},
                             {{"--rate", "48k", "IN"}},
                             {{"--rate", "", "IN"}},
                             {{"--max-rate", "768001", "-n", "IN"}},
                             {{"--max-rate", "99999999999999999999", "IN"}},
                             {{"--channels", "0", "IN"},
                              "s32conv-cli: --channels takes a number of channels from 1 to 32, "
                              "not '0'"},
                             {{"--channels", "33", "IN"}},
                             {{"--channels", "-4", "IN"}},
                             {{"-4", "--channels", "3", "IN"},
                              "s32conv-cli: --channels 3 is fewer than the four channels of -4 "
                              "(--four-channel)"},
                             {{"--rate", "48000", "--max-rate", "96000", "IN"},
                              "s32conv-cli: --rate and --max-rate exclude each other"},
                         }));

// Of `lines`, the first that starts with `start` after its blanks, with the lines below it
// that are indented deeper; empty when no line starts so.
std::vector<std::string> BlockOf(const std::vector<std::string>& lines, const std::string& start) {
    auto indent = [](const std::string& line) { return line.find_first_not_of(' '); };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (indent(lines[i]) == std::string::npos ||
            lines[i].compare(indent(lines[i]), start.size(), start) != 0)
            continue;
        std::vector<std::string> block{lines[i]};
        while (++i < lines.size() && indent(lines[i]) != std::string::npos &&
               indent(lines[i]) > indent(block[0]))
            block.push_back(lines[i]);
        return block;
    }
    return {};
}

TEST(CommandLine, HelpNamesEveryOptionOfTheTableWithItsWordsAndAnExamplePerJob) {
    const RunResult r = RunCli({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Usage: s32conv-cli [OPTIONS] INPUT...\n"), std::string::npos);
    const std::vector<std::string> lines = Lines(r.out);
    for (const OptionRow& row : OptionTable()) {
        // The option's names and its value, then its text.
        std::string names = row.letter != 0 ? std::string("-") + row.letter + ", --" : "--";
        names += row.name;
        if (row.value) names = names + " " + row.value;
        const std::vector<std::string> block = BlockOf(lines, names + "  ");
        ASSERT_FALSE(block.empty()) << "--help has no line of " << names;
        if (!row.words) continue;
        // Each word of its value with the first line of what it means, and the default.
        const std::vector<OptionWord> words = row.words->list();
        for (const OptionWord& word : words) {
            const std::string help = word.help;
            const std::string first = help.substr(0, help.find('\n'));
            const std::vector<std::string> own = BlockOf(block, std::string(word.word) + " ");
            ASSERT_FALSE(own.empty()) << "--help has no line of " << names << " " << word.word;
            EXPECT_NE(own[0].find(" " + first), std::string::npos) << own[0];
        }
        const std::string defaultWord = words[row.words->defaultWord].word;
        if (row.words->shown == DefaultShown::AfterOption) {
            EXPECT_NE(block[0].find("(default: " + defaultWord + ")"), std::string::npos)
                << block[0];
        } else {
            EXPECT_TRUE(BlockOf(block, defaultWord + " ").back().ends_with(" (the default)"))
                << names << " " << defaultWord;
        }
    }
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
