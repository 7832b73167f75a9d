// Outputs past 4 GiB, made from sparse inputs (a hole reads as silence, so only the output
// costs disk): written as RF64 whose header is right field by field, whose first and last
// samples are the conversion's, whose length sox and ffprobe read back, and which a kill
// half way leaves with sizes that agree with the file. The largest output that RIFF holds
// stays RIFF, one frame more is RF64 in a file, "to the end" on a pipe or, with --no-rf64,
// refused; a stream to a pipe goes to its end, or is cut where RIFF ends with a warning
// when RF64 is refused and the stream goes on. The big outputs go to a disk, never a tmpfs,
// one test at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "BigOutputs.h"
#include "CliHarness.h"
#include "SparseFile.h"

namespace cli_test {
namespace {

using kit::ByteWriter;
using kit::kRf64HeaderBytes;

// The conversion of a big input, checked by its bytes and by the peers: one conversion,
// every check of it. `throughCat`: the input comes as a stream, through cat, whose output
// starts as RIFF and becomes RF64 on its way past 4 GiB, ending byte for byte as a file
// input's does.
void ExpectConvertedToRf64(const BigInput& in, bool fourChannel, bool throughCat = false) {
    const std::string disk = DiskFolderFor(kDiskBytes);
    if (disk.empty()) GTEST_SKIP() << "no disk folder with " << kDiskBytes << " bytes free";
    TempDir dir(disk);
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    const MadeInput made = MakeBigInput(input, in);
    const int channels = fourChannel ? 4 : 2;
    const uint64_t frameBytes = 4u * static_cast<uint64_t>(channels);
    const uint64_t length = kRf64HeaderBytes + static_cast<uint64_t>(in.frames) * frameBytes;
    ASSERT_GT(length, uint64_t{1} << 32);

    std::vector<std::string> args = {"--log", "-o", output, throughCat ? "-" : input};
    if (fourChannel) args.insert(args.begin(), "-4");
    const RunResult r =
        throughCat ? RunPipeline("cat \"$IN\" | \"$@\"", input, args) : RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out, "read_size0= " + std::to_string(32768 * in.FrameBytes()))) << r.out;
    EXPECT_TRUE(HasLine(r.out, kFinishedLine)) << r.out;
    ASSERT_EQ(FileLength(output), length);
    kit::ExpectRf64Header(ReadAt(output, 0, kRf64HeaderBytes), length, channels, in.rate);

    const size_t headBytes = static_cast<size_t>(kHeadFrames) * frameBytes;
    const size_t tailBytes = static_cast<size_t>(kTailFrames) * frameBytes;
    const Bytes tail = Converted(made.tail, in.bits, fourChannel);
    EXPECT_EQ(Mismatch(ReadAt(output, kRf64HeaderBytes, headBytes),
                       Converted(made.head, in.bits, fourChannel)),
              "")
        << "the first samples";
    EXPECT_EQ(Mismatch(ReadAt(output, length - tailBytes, tailBytes), tail), "")
        << "the last samples";

    // The peers find the length in ds64, and ffmpeg the last samples where they are: from
    // the last whole second on, the tail follows silence.
    EXPECT_EQ(SoxiOfPipe(output, 's'), std::to_string(in.frames));
    EXPECT_EQ(SoxiOfPipe(output, 'c'), std::to_string(channels));
    EXPECT_EQ(SoxiOfPipe(output, 'r'), std::to_string(in.rate));
    auto stream = FfprobeStream(output);
    EXPECT_EQ(stream["codec_name"], "pcm_s32le");
    EXPECT_EQ(stream["channels"], std::to_string(channels));
    EXPECT_EQ(stream["sample_rate"], std::to_string(in.rate));
    EXPECT_EQ(stream["bits_per_sample"], "32");
    EXPECT_EQ(stream["duration_ts"], std::to_string(in.frames));
    const int64_t lastSecond = (in.frames - kTailFrames) / in.rate;
    const RunResult ff = Run({Ffmpeg(), "-nostdin", "-v", "error", "-ss",
                              std::to_string(lastSecond), "-i", output, "-f", "s32le", "-"});
    EXPECT_EQ(ff.exitCode, 0) << ff.err;
    EXPECT_EQ(ff.out.size(), static_cast<uint64_t>(in.frames - lastSecond * in.rate) * frameBytes);
    const Bytes ffTail(ff.out.end() - static_cast<long>(std::min(tailBytes, ff.out.size())),
                       ff.out.end());
    EXPECT_EQ(Mismatch(ffTail, tail), "") << "the last samples, as ffmpeg reads them";
}

TEST(Rf64Output, FourChannelsOfA96kHz24BitInputPast4GiB) {
    // 4.32 GB of output; 270000017 frames end inside the last block.
    ExpectConvertedToRf64({24, 96000, 270000017}, true);
}

TEST(Rf64Output, TheSameChannelsOfA16BitInputPast4GiB) {
    ExpectConvertedToRf64({16, 44100, 540000003}, false);
}

TEST(Rf64Output, FourChannelsOfAStreamThroughCatPast4GiB) {
    ExpectConvertedToRf64({24, 96000, 270000017}, true, true);
}

// SIGKILL once the output has passed half its length: the ds64 sizes describe the whole
// blocks written, with at most the block being appended after them, and a peer reads it.
TEST(Rf64Output, AKillHalfWayLeavesSizesThatAgreeWithTheFile) {
    const std::string disk = DiskFolderFor(kDiskBytes / 2);
    if (disk.empty()) GTEST_SKIP() << "no disk folder with " << kDiskBytes / 2 << " bytes free";
    TempDir dir(disk);
    const BigInput in{24, 96000, 270000017};
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    MakeBigInput(input, in);
    const uint64_t half = static_cast<uint64_t>(in.frames) * 16 / 2;
    constexpr uint64_t kBlock = 32768 * 16;

    const pid_t pid = SpawnCli({"-q", "-4", "-o", output, input});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(KillOncePast(pid, output, half))
        << "the output did not pass half way before the run ended";

    const uint64_t length = FileLength(output);
    const Bytes h = ReadAt(output, 0, kRf64HeaderBytes);
    const uint64_t riff = kit::Le64(h, 20), data = kit::Le64(h, 28), frames = kit::Le64(h, 36);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RF64");
    EXPECT_EQ(riff, data + 74) << "the RIFF size disagrees with the data size";
    EXPECT_EQ(frames, data / 16) << "the sample count disagrees with the data size";
    EXPECT_EQ(data % kBlock, 0u) << "not whole blocks";
    EXPECT_GE(data, half - kBlock) << "killed before half way";
    EXPECT_GE(length, kRf64HeaderBytes + data) << "the header describes more than the file";
    EXPECT_LE(length, kRf64HeaderBytes + data + kBlock) << "more than a block after the data";
    kit::ExpectRf64Header(h, kRf64HeaderBytes + data, 4, 96000);
    EXPECT_EQ(SoxiOfPipe(output, 's'), std::to_string(frames)) << "what a player finds";
}

// --- Where RIFF ends: the header that -o - writes first says which layout the run chose ---

// The largest whole-frame outputs RIFF's sizes hold (0xFFFFFFFF - 38 bytes at most), and
// the inputs that make them.
constexpr uint32_t kLargest16Input = 2147483628;     // 16-bit stereo: 4294967256 bytes out
constexpr uint32_t kLargest24To4Input = 1610612718;  // 24-bit, four channels: 4294967248

struct BoundaryCase {
    const char* name;
    int bits;
    bool fourChannel;
    uint32_t dataBytes;
    const char* longOption;  // --no-rf64, --long=..., or none
    uint64_t outputBytes;    // the data the run plans; 0: refused
    bool toTheEnd;           // the header's sizes say "to the end" instead
};

void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.name; }

class AtRiffsEnd : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(AtRiffsEnd, TheHeaderSaysWhichLayout) {
    const BoundaryCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.File("in.wav");
    ASSERT_TRUE(WriteSparseFile(input, 44 + int64_t{c.dataBytes},
                                {{0, InputHeader(c.bits, 48000, c.dataBytes)}}));
    std::vector<std::string> args = {"-q", "-o", "-", input};
    if (c.fourChannel) args.insert(args.begin(), "-4");
    if (c.longOption != nullptr) args.insert(args.begin(), c.longOption);
    const int channels = c.fourChannel ? 4 : 2;
    PipedCli run(args);
    run.CloseInput();
    if (c.outputBytes == 0) {
        const RunResult r = run.Finish();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "") << "something was written";
        EXPECT_NE(r.err.find("would pass the 4 GiB that a WAV file can hold"), std::string::npos)
            << r.err;
        return;
    }
    // The header, and the first samples after it (silence); the run is killed then.
    const std::string& out = run.ReadOutput(kRf64HeaderBytes, std::chrono::seconds(30));
    ASSERT_GE(out.size(), kRf64HeaderBytes);
    const Bytes header(out.begin(), out.begin() + kRf64HeaderBytes);
    const Bytes riff(header.begin(), header.begin() + 46);
    EXPECT_EQ(
        kit::Hex(riff),
        kit::Hex(c.toTheEnd ? RiffHeaderWithSizes(channels, 48000, 0xFFFFFFFFu, 0xFFFFFFFFu)
                            : RiffHeader(channels, 48000, static_cast<uint32_t>(c.outputBytes))));
}

INSTANTIATE_TEST_SUITE_P(
    Boundary, AtRiffsEnd,
    ::testing::Values(BoundaryCase{"Largest16Bit", 16, false, kLargest16Input, nullptr, 4294967256,
                                   false},
                      BoundaryCase{"OneFrameMore16Bit", 16, false, kLargest16Input + 4, nullptr,
                                   4294967264, true},
                      BoundaryCase{"OneFrameMore16BitOpen", 16, false, kLargest16Input + 4,
                                   "--long=open", 4294967264, true},
                      BoundaryCase{"OneFrameMore16BitRefused", 16, false, kLargest16Input + 4,
                                   "--no-rf64", 0, false},
                      BoundaryCase{"OneFrameMore16BitLongRefuse", 16, false, kLargest16Input + 4,
                                   "--long=refuse", 0, false},
                      BoundaryCase{"Largest24BitFourChannels", 24, true, kLargest24To4Input,
                                   nullptr, 4294967248, false},
                      BoundaryCase{"OneFrameMore24BitFourChannels", 24, true,
                                   kLargest24To4Input + 6, nullptr, 4294967264, true}),
    kit::ParamName);

TEST(LongOption, TakesItsThreeWordsOnly) {
    const RunResult r = RunCli({"--long=rf32", "-o", "-", "in.wav"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--long takes rf64, open or refuse, not 'rf32'"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

// A stream that names no length, or more than RIFF holds, goes to a pipe to its end: the
// header says "to the end". Refusing RF64, it is cut at the last whole block that RIFF
// holds (8191 four-channel blocks), whatever the header claims, as before.
TEST(StreamPastRiff, GoesToItsEndOrIsCutWhereRiffEndsWhenRefused) {
    struct Case {
        uint32_t claimed;  // none, and a pipe writer's guess
        bool refuse;
    };
    for (const Case c :
         {Case{0, false}, Case{0x7FFFF000u, false}, Case{0, true}, Case{0x7FFFF000u, true}}) {
        SCOPED_TRACE(std::to_string(c.claimed) + (c.refuse ? " refusing" : ""));
        std::vector<std::string> args = {"-q", "-4", "-o", "-", "-"};
        if (c.refuse) args.insert(args.begin(), "--no-rf64");
        PipedCli run(args);
        Bytes input = InputHeader(24, 48000, c.claimed);
        const Bytes samples = kit::PatternBytes(3 * 196608);
        input.insert(input.end(), samples.begin(), samples.end());
        run.Feed(input);
        const RunResult r = run.Finish();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const Bytes out(r.out.begin(), r.out.end());
        ASSERT_EQ(out.size(), 46u + 3 * 524288);
        EXPECT_EQ(kit::Hex(Bytes(out.begin(), out.begin() + 46)),
                  kit::Hex(c.refuse ? RiffHeader(4, 48000, 8191u * 524288)
                                    : RiffHeaderWithSizes(4, 48000, 0xFFFFFFFFu, 0xFFFFFFFFu)));
        EXPECT_EQ(Mismatch(Bytes(out.begin() + 46, out.end()), Converted(samples, 24, true)), "");
    }
}

// A 16-bit stream that names no length, refusing RF64, into a pipe: cut at the 16383 blocks
// that RIFF holds. A stream that goes on after them (by 42 blocks: its output would pass
// 4 GiB by 41) gets a warning that says what was converted and that the rest was left out;
// one that ends there gets none. Either converts (exit 0) to a RIFF file of those blocks.
// The stream is the header and zeros from head, the output is counted by wc: no disk.
TEST(StreamPastRiff, ACutThatLeavesTheRestOutSaysSo) {
    constexpr int64_t kInBlock = 32768 * 4, kOutBlock = 32768 * 8;
    constexpr int64_t kRiffBlocks = 16383;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", kRiffBlocks * 32768 / 48000.0);
    struct Case {
        const char* option;
        int64_t blocks;  // of the stream
        bool restLeftOut;
    };
    TempDir dir;
    const std::string header = dir.File("header.wav");
    WriteFile(header, InputHeader(16, 48000, 0xFFFFFFFFu));
    for (const Case c :
         {Case{"--long=refuse", kRiffBlocks + 42, true}, Case{"--no-rf64", kRiffBlocks, false}}) {
        SCOPED_TRACE(std::string(c.option) + ", blocks " + std::to_string(c.blocks));
        // The stream's writer ends by SIGPIPE when the tool stops reading before its end.
        const RunResult r =
            RunPipeline("{ cat \"$IN\"; head -c " + std::to_string(c.blocks * kInBlock) +
                            " /dev/zero; } 2>/dev/null | \"$@\" | { head -c 46; wc -c; }; "
                            "exit \"${PIPESTATUS[1]}\"",
                        header, {c.option, "-o", "-", "-"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, c.restLeftOut ? "s32conv-cli: standard input: warning: the output "
                                         "reached the 4 GiB that a WAV file can hold; " +
                                             std::string(seconds) +
                                             " seconds converted, the rest of the stream was "
                                             "left out\n"
                                       : "");
        ASSERT_GE(r.out.size(), 46u);
        EXPECT_EQ(kit::Hex(Bytes(r.out.begin(), r.out.begin() + 46)),
                  kit::Hex(RiffHeader(2, 48000, kRiffBlocks * kOutBlock)));
        EXPECT_EQ(r.out.substr(46), std::to_string(kRiffBlocks * kOutBlock) + "\n")
            << "the samples after the header";
    }
}

// Stopped half way, a pipe's "to the end" header promised nothing that the stop breaks.
TEST(StreamPastRiff, StoppedItSaysTheHeaderRunsToTheEnd) {
    PipedCli run({"-q", "-4", "-o", "-", "-"});
    Bytes input = InputHeader(24, 48000, 0);
    const Bytes samples = kit::PatternBytes(3 * 196608);
    input.insert(input.end(), samples.begin(), samples.end());
    std::promise<void> go;
    run.Feed(input, go.get_future().share(), kit::PatternBytes(196608));
    ASSERT_GE(run.ReadOutput(46 + 3 * 524288, std::chrono::seconds(30)).size(), 46u + 3 * 524288);
    ASSERT_EQ(::kill(run.Pid(), SIGINT), 0);
    go.set_value();
    const RunResult r = run.Finish();
    EXPECT_EQ(r.exitCode, 130) << r.err;
    // After the third block or the fourth, which came with the signal.
    EXPECT_NE(r.err.find(" seconds were converted; its header says the samples go on to its end"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace cli_test
