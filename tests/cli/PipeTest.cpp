// Standard input as INPUT and standard output after -o: the bytes of the file conversion,
// streamed as they come; a folder that is no stream; and a standard output that nobody
// reads.
#include <gtest/gtest.h>

#include <chrono>

#include "CliCase.h"

namespace cli_test {
namespace {

using namespace std::chrono_literals;

const char* const kFinishedLine = "ファイル書き込み終了";
const kit::Format kStereo24{.channels = 2, .rate = 48000, .bits = 24};

struct Conversion {
    const char* name;
    NoiseSpec spec;
    std::vector<std::string> options;
};

enum class Ends { StdinToFile, FileToStdout, StdinToStdout };

const Conversion kConversions[] = {
    {"Sox24", {Maker::Sox, 24, 2, 48000, 2.5}, {}},
    // ffmpeg puts a LIST chunk before the data.
    {"Ffmpeg16FourChannelMonoInverted",
     {Maker::Ffmpeg, 16, 2, 44100, 2.5},
     {"-4", "--ch34", "mono-inverted"}},
    {"Sox24FourChannelLimit", {Maker::Sox, 24, 2, 48000, 2.5}, {"-4", "--zero-ch12", "-t", "1"}},
    {"Ffmpeg24Limit", {Maker::Ffmpeg, 24, 2, 48000, 2.5}, {"-t", "1"}},
};

// The peers' layouts (sox's extensible fmt and fact chunks, ffmpeg's LIST chunk) are read
// from a stream as from a file.
using StreamEnds = CliCaseWithParam<std::tuple<Conversion, Ends>>;

TEST_P(StreamEnds, GiveTheBytesOfTheFileConversion) {
    const auto& [conversion, ends] = GetParam();
    MakeNoise(conversion.spec, input);
    std::vector<std::string> args = conversion.options;
    args.insert(args.end(), {"-o", dir.File("file.wav"), input});
    const RunResult reference = RunCli(args);
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    const Bytes expected = ReadFile(dir.File("file.wav"));

    const bool fromStdin = ends != Ends::FileToStdout;
    const bool toStdout = ends != Ends::StdinToFile;
    args = {"--log"};
    args.insert(args.end(), conversion.options.begin(), conversion.options.end());
    args.insert(args.end(), {"-o", toStdout ? "-" : output, fromStdin ? "-" : input});
    PipedCli cli(args);
    if (fromStdin) cli.Feed(ReadFile(input));
    const RunResult r = cli.Finish();

    EXPECT_EQ(r.exitCode, 0) << r.err;
    const Bytes got = toStdout ? Bytes(r.out.begin(), r.out.end()) : ReadFile(output);
    EXPECT_EQ(Mismatch(got, expected), "");
    // With the WAV on stdout the log goes to stderr; no warning either way.
    EXPECT_TRUE(HasLine(toStdout ? r.err : r.out, kFinishedLine)) << r.out << r.err;
    EXPECT_EQ(r.err.find(": warning: "), std::string::npos) << r.err;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Conversion, Ends>>& info) {
    const char* const ends[] = {"StdinToFile", "FileToStdout", "StdinToStdout"};
    return std::string(std::get<0>(info.param).name) + "_" +
           ends[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamEnds,
                         ::testing::Combine(::testing::ValuesIn(kConversions),
                                            ::testing::Values(Ends::StdinToFile, Ends::FileToStdout,
                                                              Ends::StdinToStdout)),
                         CaseName);

// A slow writer: the first blocks come out while the input has not all been written, and
// the whole is the file conversion's bytes all the same.
using Streaming = CliCaseTest;

TEST_F(Streaming, OutputStartsBeforeTheInputEnds) {
    const Bytes wav = WriteInput(kit::NoiseWav(kStereo24, 10 * 48000));
    ASSERT_EQ(Convert().exitCode, 0);
    const Bytes expected = ReadFile(output);
    const size_t inputBlock = 32768 * 6, outputBlock = 32768 * 8;

    PipedCli cli({"-q", "-o", "-", "-"});
    const size_t firstPart = 44 + 3 * inputBlock;  // the header, three blocks
    std::promise<void> go;
    cli.Feed(Bytes(wav.begin(), wav.begin() + firstPart), go.get_future().share(),
             Bytes(wav.begin() + firstPart, wav.end()));
    const std::string& early = cli.ReadOutput(46 + 2 * outputBlock, 30s);
    EXPECT_GE(early.size(), 46 + 2 * outputBlock) << "no output before the input's end";
    go.set_value();
    const RunResult r = cli.Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Mismatch(Bytes(r.out.begin(), r.out.end()), expected), "");
}

// A folder redirected to standard input holds no stream: its reads fail, and the run says
// so before anything is read or written, for a conversion and for -n.
using FolderAsStdin = CliCaseTest;

TEST_F(FolderAsStdin, IsRefusedForWhatItIs) {
    RunOptions options;
    options.stdinFile = dir.Path();
    options.log = true;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", output, "-"}, std::vector<std::string>{"-n", "-"}}) {
        SCOPED_TRACE(args[0]);
        const RunResult r = RunCli(args, options);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err,
                  "s32conv-cli: standard input: is a folder, not a WAV file; nothing was read\n");
        EXPECT_EQ(r.out, "") << "the header reader ran";
        EXPECT_FALSE(Exists(output));
    }
}

// --- Nobody reads standard output -----------------------------------------------------------

using ClosedStdout = CliCaseTest;

TEST_F(ClosedStdout, EndsTheLogButNotTheConversion) {
    const Bytes wav = WriteInput(kit::NoiseWav(kStereo24, 2 * 48000));
    RunOptions options;
    options.stdoutClosed = true;
    options.log = true;
    const RunResult r = Convert({}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err.find("write error"), std::string::npos) << r.err;
    ExpectOutput(2, 48000, kit::WidenedTo32(DataChunk(wav), 3));
}

TEST_F(ClosedStdout, FailsAConversionToStdoutWithTheReason) {
    WriteInput(kit::NoiseWav(kStereo24, 2 * 48000));
    RunOptions options;
    options.stdoutClosed = true;
    const RunResult r = RunCli({"-o", "-", input}, options);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_NE(r.err.find("s32conv-cli: standard output: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": Broken pipe"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace cli_test
