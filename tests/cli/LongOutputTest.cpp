// Outputs past 4 GiB for the players that read RIFF only: on a pipe the header says "to
// the end" (both sizes 0xFFFFFFFF), and so does a file written with --long=open; aplay
// takes either for 32-bit samples at the input's rate and channels and reads all of it,
// ffmpeg reads the last samples where they are and ffprobe finds the last frame. A stream input
// converts to its end in a file that is RIFF with a JUNK chunk until it passes 4 GiB and RF64 from
// then on, valid whenever it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "BigOutputs.h"
#include "CliHarness.h"

namespace cli_test {
namespace {

using kit::kRf64HeaderBytes;

// 4.32 GB of four-channel output; 270000017 frames end inside the last block.
const BigInput kFourChannelInput{24, 96000, 270000017};
constexpr uint64_t kFrameBytes = 16;
constexpr uint64_t kBlockBytes = 32768 * kFrameBytes;
const char* const kAplayLine = "Signed 32 bit Little Endian, Rate 96000 Hz, Channels 4";

bool AplayIsThere() { return Run({"/bin/sh", "-c", "command -v aplay >/dev/null"}).exitCode == 0; }

std::string Trimmed(const std::string& text) {
    return text.substr(0, text.find_last_not_of(" \n") + 1);
}

// Where a peer reads the output from: the tool's standard output through a pipe (the
// RunPipeline script's "$@"), or the file $IN, which it can seek.
struct PeerInput {
    const char* pipeIn;  // what comes before the peer in the script
    const char* args;    // the peer's input options
};
const PeerInput kFromThePipe{"\"$@\" | ", "-f wav -i -"};
const PeerInput kFromTheFile{"", "-i \"$IN\""};

// The last whole second before the tail pattern, from which the peers read: on a pipe they
// read up to it and drop what they read, in a file they seek to it.
int64_t LastSecond() {
    const BigInput& in = kFourChannelInput;
    return (in.frames - kTailFrames) / in.rate;
}

// ffmpeg's samples from LastSecond() on: all of them were read when they come to the frames
// after that second and end with the tail.
void ExpectFfmpegReadsToTheEnd(const PeerInput& from, const std::string& input,
                               const std::vector<std::string>& args, const MadeInput& made) {
    const BigInput& in = kFourChannelInput;
    const RunResult ff =
        RunPipeline(std::string(from.pipeIn) + Ffmpeg() + " -nostdin -v error -ss " +
                        std::to_string(LastSecond()) + " " + from.args + " -f s32le -",
                    input, args);
    EXPECT_EQ(ff.exitCode, 0) << ff.err;
    EXPECT_EQ(ff.out.size(),
              static_cast<uint64_t>(in.frames - LastSecond() * in.rate) * kFrameBytes);
    const Bytes tail = Converted(made.tail, in.bits, true);
    const Bytes ffTail(ff.out.end() - static_cast<long>(std::min(tail.size(), ff.out.size())),
                       ff.out.end());
    EXPECT_EQ(Mismatch(ffTail, tail), "") << "the last samples, as ffmpeg reads them";
}

// ffprobe's packets from LastSecond() to the end of the stream: the first one starts at
// that second and the last one ends at the last frame.
void ExpectFfprobeReadsToTheLastFrame(const PeerInput& from, const std::string& input,
                                      const std::vector<std::string>& args) {
    const RunResult probe =
        RunPipeline(std::string(from.pipeIn) + Ffprobe() + " -v error " + from.args +
                        " -read_intervals " + std::to_string(LastSecond()) +
                        "% -show_entries packet=pts,duration -of csv=p=0 | sed -n '1p;$p'",
                    input, args);
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
    const std::vector<std::string> packets = Lines(probe.out);
    ASSERT_EQ(packets.size(), 2u) << probe.out;
    EXPECT_EQ(std::stoll(packets[0]), LastSecond() * kFourChannelInput.rate) << probe.out;
    const size_t comma = packets[1].find(',');
    ASSERT_NE(comma, std::string::npos) << probe.out;
    EXPECT_EQ(std::stoll(packets[1].substr(0, comma)) + std::stoll(packets[1].substr(comma + 1)),
              kFourChannelInput.frames)
        << probe.out;
}

TEST(PipePastRiff, SaysToTheEndAndAplayAndFfmpegReadAllOfIt) {
    if (!AplayIsThere()) GTEST_SKIP() << "aplay is missing (alsa-utils)";
    TempDir dir;  // the input is a hole but for its ends: no disk
    const std::string input = dir.File("in.wav");
    const MadeInput made = MakeBigInput(input, kFourChannelInput);
    const std::vector<std::string> args = {"-q", "-4", "-o", "-", input};

    // aplay ends when its input ends: the tool's write of the last block succeeds (and it
    // exits 0) only when aplay is still reading then.
    const RunResult aplay = RunPipeline(
        "\"$@\" | aplay -D null 2>&1 >/dev/null; echo \"${PIPESTATUS[*]}\"", input, args);
    EXPECT_EQ(aplay.out, "Playing WAVE 'stdin' : " + std::string(kAplayLine) + "\n0 0\n")
        << aplay.err;

    const RunResult head = RunPipeline("\"$@\" | head -c 46", input, args);
    EXPECT_EQ(kit::Hex(Bytes(head.out.begin(), head.out.end())),
              kit::Hex(RiffHeaderWithSizes(4, 96000, 0xFFFFFFFFu, 0xFFFFFFFFu)));
    ExpectFfmpegReadsToTheEnd(kFromThePipe, input, args, made);
    ExpectFfprobeReadsToTheLastFrame(kFromThePipe, input, args);
}

// A file for RIFF readers: exact sizes while they fit, "to the end" past them.
TEST(OpenOutput, IsRiffToTheEndThatAplayReadsWholeAndFfmpegToItsLastSamples) {
    if (!AplayIsThere()) GTEST_SKIP() << "aplay is missing (alsa-utils)";
    const std::string disk = DiskFolderFor(kDiskBytes);
    if (disk.empty()) GTEST_SKIP() << "no disk folder with " << kDiskBytes << " bytes free";
    TempDir dir(disk);
    const BigInput& in = kFourChannelInput;
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    const MadeInput made = MakeBigInput(input, in);
    const RunResult r = RunCli({"-q", "-4", "--long=open", "-o", output, input});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const uint64_t length = 46 + static_cast<uint64_t>(in.frames) * kFrameBytes;
    ASSERT_EQ(FileLength(output), length);
    EXPECT_EQ(kit::Hex(ReadAt(output, 0, 46)),
              kit::Hex(RiffHeaderWithSizes(4, 96000, 0xFFFFFFFFu, 0xFFFFFFFFu)));
    EXPECT_EQ(Mismatch(ReadAt(output, 46, static_cast<size_t>(kHeadFrames * kFrameBytes)),
                       Converted(made.head, in.bits, true)),
              "");

    // The file's offset, which aplay's reads move, shows how far it read.
    const RunResult aplay = RunPipeline(
        "exec 3<\"$IN\"; aplay -D null <&3 2>&1 >/dev/null; echo $?; "
        "sed -n 's/^pos:[[:space:]]*//p' /proc/$$/fdinfo/3",
        output, {});
    EXPECT_EQ(aplay.out, "Playing WAVE 'stdin' : " + std::string(kAplayLine) + "\n0\n" +
                             std::to_string(length) + "\n")
        << aplay.err;
    EXPECT_EQ(FfprobeStream(output)["duration_ts"], std::to_string(in.frames));
    ExpectFfmpegReadsToTheEnd(kFromTheFile, output, {}, made);
    ExpectFfprobeReadsToTheLastFrame(kFromTheFile, output, {});
}

// Kills the conversion of a stream once its output has passed `bytes`; returns the
// header's bytes and the file's length.
struct KilledOutput {
    Bytes header;
    uint64_t length = 0;
};

KilledOutput KillStreamConversionPast(const std::string& output, uint64_t bytes) {
    // The test is the stream: a header that claims 5.5 GB of output, then silence up to 64
    // blocks past `bytes`, and the pipe left open. However slowly the test runs, the tool
    // cannot end before the kill; it waits for more input at worst.
    PipedCli run({"-q", "-4", "-o", output, "-"});
    const uint64_t blocks = bytes / kBlockBytes + 64;
    std::thread feeder([&run, blocks] {
        if (!run.Write(InputHeader(24, 96000, 343750016u * 6))) return;
        const Bytes block(32768 * 6, 0);
        for (uint64_t fed = 0; fed < blocks && run.Write(block); ++fed) {
        }
    });
    // Killed once past, wherever it is in its block then.
    EXPECT_TRUE(WaitUntilPast(run.Pid(), output, bytes)) << "the output did not pass " << bytes;
    ::kill(run.Pid(), SIGKILL);
    feeder.join();  // its write fails once the tool is gone
    const RunResult r = run.Finish();
    EXPECT_EQ(r.signal, SIGKILL) << "the tool ended by itself: " << r.err;
    return {ReadAt(output, 0, kRf64HeaderBytes), FileLength(output)};
}

// Killed past 2 GiB, where a size taken as signed 32 bits turns negative, the file is RIFF
// with JUNK; past 4 GiB it is RF64.
TEST(StreamToFile, KilledBeforeAndAfter4GiBIsRiffWithJunkThenRf64) {
    const std::string disk = DiskFolderFor(kDiskBytes);
    if (disk.empty()) GTEST_SKIP() << "no disk folder with " << kDiskBytes << " bytes free";
    TempDir dir(disk);
    for (const uint64_t killAt :
         {(uint64_t{1} << 31) + (64 << 20), (uint64_t{1} << 32) + (64 << 20)}) {
        SCOPED_TRACE(killAt);
        const std::string output = dir.File("out.wav");
        const KilledOutput killed = KillStreamConversionPast(output, killAt);
        const Bytes& h = killed.header;
        ASSERT_EQ(h.size(), kRf64HeaderBytes);
        const bool rf64 = killAt > (uint64_t{1} << 32);
        const uint64_t data = rf64 ? kit::Le64(h, 28) : kit::Le32(h, 78);
        EXPECT_EQ(data % kBlockBytes, 0u) << "not whole blocks";
        EXPECT_GE(data + kRf64HeaderBytes + kBlockBytes, killAt) << "killed before " << killAt;
        EXPECT_GE(killed.length, kRf64HeaderBytes + data) << "the header describes more";
        EXPECT_LE(killed.length, kRf64HeaderBytes + data + kBlockBytes);
        if (rf64) {
            kit::ExpectRf64Header(h, kRf64HeaderBytes + data, 4, 96000);
            EXPECT_EQ(kit::Le64(h, 36), data / kFrameBytes);
        } else {
            EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
            EXPECT_EQ(kit::Le32(h, 4), data + 74);
            EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEJUNK");
            EXPECT_EQ(kit::Le32(h, 16), 28u);
            EXPECT_EQ(Bytes(h.begin() + 20, h.begin() + 48), Bytes(28, 0));
            EXPECT_EQ(std::string(h.begin() + 48, h.begin() + 52), "fmt ");
            EXPECT_EQ(std::string(h.begin() + 74, h.begin() + 78), "data");
        }
        EXPECT_EQ(Trimmed(SoxiOfPipe(output, 's')), std::to_string(data / kFrameBytes));
        EXPECT_EQ(FfprobeStream(output)["duration_ts"], std::to_string(data / kFrameBytes));
        ASSERT_EQ(::unlink(output.c_str()), 0);
    }
}

}  // namespace
}  // namespace cli_test
