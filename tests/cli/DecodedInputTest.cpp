// A decoded input in the command line's sessions: a damaged file fails with the decoder's
// words (exit 1, never a short success, resampled or not), keeps an existing output under -y
// and is converted again by the next --update; its output is claimed and judged against its
// input as a WAV file's is; -n answers for it, with the output's shape too.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <tuple>

#include "CliHarness.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

struct Damage {
    const char* name;
    void (*apply)(Bytes& flac);
};
void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

// The first decoder status that `flac -t` reports for `path`.
std::string FlacsFirstError(const std::string& path) {
    const RunResult r = cli_test::Run({Flac(), "-t", path});
    EXPECT_NE(r.exitCode, 0) << "flac finds nothing wrong with " << path;
    std::smatch match;
    const std::regex status("FLAC__STREAM_DECODER_ERROR_STATUS_[A-Z_]+");
    return std::regex_search(r.err, match, status) ? match.str() : "(none in: " + r.err + ")";
}

// Two seconds of 24-bit stereo at 48 kHz as FLAC in `dir`: the intact file's bytes.
Bytes MakeFlac(const TempDir& dir, const std::string& name) {
    MakeNoise({Maker::Sox, 24, 2, 48000, 2}, dir.File("source.wav"));
    const RunResult r =
        cli_test::Run({Flac(), "-s", "-f", "-o", dir.File(name), dir.File("source.wav")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadFile(dir.File(name));
}

// A damage, with the options of the conversion: none, or a resampling, which reads the
// decoder ahead of the blocks it writes.
class DamagedFlac : public ::testing::TestWithParam<std::tuple<Damage, std::vector<std::string>>> {
protected:
    const std::vector<std::string>& options = std::get<1>(GetParam());

    std::vector<std::string> With(std::vector<std::string> args) const {
        args.insert(args.begin(), options.begin(), options.end());
        return args;
    }
};

TEST_P(DamagedFlac, FailsWithTheDecodersWordsAndIsNeverTakenAsDone) {
    TempDir dir;
    const std::string music = dir.File("Music");
    fs::create_directories(music);
    Bytes flac = MakeFlac(dir, "Music/take.flac");
    const Bytes intact = flac;
    // What the intact file converts to with the options.
    WriteFile(dir.File("intact.flac"), intact);
    ASSERT_EQ(
        RunCli(With({"-o", "intact.wav", "intact.flac"}), {.workingDir = dir.Path()}).exitCode, 0);
    std::get<0>(GetParam()).apply(flac);
    WriteFile(music + "/take.flac", flac);
    const std::string status = FlacsFirstError(music + "/take.flac");

    // Alone: exit 1, the reason names the file, the place and the decoder's words; the
    // blocks before the damage are a valid WAV file of them.
    RunResult r =
        RunCli(With({"-o", "out.wav", "Music/take.flac"}), {.workingDir = dir.Path(), .log = true});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    const std::regex reason(
        "s32conv-cli: Music/take\\.flac: decoding failed after [0-9]+\\.[0-9]{2} seconds: .*\\(" +
        status + "\\)");
    EXPECT_TRUE(std::regex_match(lines[0], reason)) << lines[0];
    EXPECT_TRUE(HasLine(r.out, "入力ファイルの読み込みに失敗しました。エラー")) << r.out;
    EXPECT_FALSE(HasLine(r.out, "ファイル書き込み終了")) << r.out;
    const Bytes partial = ReadFile(dir.File("out.wav"));
    ExpectConsistentSizes(partial);
    EXPECT_LT(partial.size(), 46 + 2 * 48000 * 8u);

    // -y over an existing output: it stays as it was.
    WriteFile(dir.File("out.wav"), Bytes(100, 'k'));
    r = RunCli(With({"-y", "-o", "out.wav", "Music/take.flac"}), {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: out.wav: the existing file was kept as it was")) << r.err;
    EXPECT_EQ(ReadFile(dir.File("out.wav")), Bytes(100, 'k'));

    // --update: no run that failed counts as done, whatever it left; the intact file then
    // converts, and is up to date after that.
    const std::vector<std::string> update = With({"--update", "-d", "out", "Music"});
    for (int run = 0; run < 2; ++run) {
        r = RunCli(update, {.workingDir = dir.Path()});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_TRUE(HasLine(r.err, "s32conv-cli: 0 converted, 0 refused, 1 failed")) << r.err;
    }
    WriteFile(music + "/take.flac", intact);
    r = RunCli(update, {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: 1 converted, 0 refused, 0 failed")) << r.err;
    const Bytes converted = ReadFile(dir.File("out/take_32bit.wav"));
    EXPECT_EQ(Mismatch(converted, ReadFile(dir.File("intact.wav"))), "");
    if (options.empty()) {
        EXPECT_EQ(Mismatch(DataChunk(converted),
                           kit::WidenedTo32(DataChunk(ReadFile(dir.File("source.wav"))), 3)),
                  "");
    }
    r = RunCli(update, {.workingDir = dir.Path()});
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: 0 converted, 0 refused, 0 failed, 1 up to date"))
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedFlac,
    ::testing::Combine(
        ::testing::Values(Damage{"overwritten in the middle",
                                 [](Bytes& b) {
                                     for (size_t i = b.size() / 2; i < b.size() / 2 + 2000; ++i)
                                         b[i] = static_cast<uint8_t>(i * 37);
                                 }},
                          Damage{"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }}),
        ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--rate", "44100"})),
    [](const auto& info) {
        std::string name = std::get<0>(info.param).name;
        if (!std::get<1>(info.param).empty()) name += " resampled";
        return kit::AsTestName(name);
    });

TEST(DecodedInput, ItsOutputIsClaimedAndJudgedAsAWavFilesIs) {
    TempDir dir;
    MakeFlac(dir, "take.flac");
    fs::copy_file(dir.File("source.wav"), dir.File("take.wav"));
    // Both would write out/take_32bit.wav: the later input is refused, naming the earlier.
    RunResult r = RunCli({"-d", "out", "take.flac", "take.wav"}, {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: out/take_32bit.wav: is the output of an earlier "
                               "input: take.flac"))
        << r.err;
    // The input itself as the output, under another spelling of its name.
    const Bytes flac = ReadFile(dir.File("take.flac"));
    r = RunCli({"-y", "-o", "./take.flac", "take.flac"}, {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: ./take.flac: is the input file; choose another output"))
        << r.err;
    EXPECT_EQ(ReadFile(dir.File("take.flac")), flac);
}

TEST(DecodedInput, InspectAnswersAsTheConversionWould) {
    TempDir dir;
    MakeFlac(dir, "take.flac");
    const RunResult mono =
        cli_test::Run({Sox(), dir.File("source.wav"), "-c", "1", dir.File("mono.flac")});
    ASSERT_EQ(mono.exitCode, 0) << mono.err;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* reason;  // after "s32conv-cli: "
    };
    const Case cases[] = {
        {{"-n", "take.flac"}, 0, ""},
        {{"-n", "-4", "--ch34", "mono", "-t", "1", "take.flac"}, 0, ""},
        {{"-n", "-4", "mono.flac"}, 1, "mono.flac: the four-channel conversion takes stereo input only"},
        {{"-n", "mono.flac"}, 0, ""},
        // Beside the output's shape, the channels and rate it would have.
        {{"-n", "--rate", "44100", "--channels", "8", "-4", "take.flac"},
         0,
         "take.flac: the output: 8 channels at 44100 Hz, resampled from 48000 Hz"},
        {{"-n", "--max-rate", "96000", "--channels", "3", "take.flac"},
         0,
         "take.flac: the output: 3 channels at 48000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.args[1]);
        const RunResult n = RunCli(c.args, {.workingDir = dir.Path()});
        EXPECT_EQ(n.exitCode, c.exitCode) << n.err;
        EXPECT_EQ(n.err, *c.reason ? std::string("s32conv-cli: ") + c.reason + "\n" : "");
        // The log is (1)'s: the header of the decoded samples, and nothing is written.
        EXPECT_EQ(Lines(n.out).front(), "RIFF");
        EXPECT_TRUE(HasLine(n.out, " nbit=24")) << n.out;
        // The same command without -n ends the same way.
        std::vector<std::string> convert(c.args.begin() + 1, c.args.end());
        convert.insert(convert.begin(), {"-y", "-o", "out.wav"});
        const RunResult r = RunCli(convert, {.workingDir = dir.Path(), .log = true});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(n.out, r.out.substr(0, n.out.size())) << "-n's log is not (1)'s";
    }
    // The inputs, their source, and the output of the conversions that ran.
    EXPECT_EQ(kit::DirectoryEntries(dir.Path()),
              (std::vector<std::string>{"mono.flac", "out.wav", "source.wav", "take.flac"}));
}

}  // namespace
}  // namespace cli_test
