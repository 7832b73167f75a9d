/*
 * Builds stereo WAV inputs too big to store in full, works out the bytes that their conversion has
 * to give, and watches or reads the output. MakeBigInput returns the two end patterns, which
 * Converted turns into expected frames; ReadAt fetches the matching pieces without loading the
 * whole file. WaitUntilPast polls the output's length while the child lives, and KillOncePast
 * builds on it to stop a conversion midway.
 */
#include "BigOutputs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "SparseFile.h"

namespace cli_test {

using kit::ByteWriter;

const char* const kFinishedLine = "ファイル書き込み終了";

Bytes InputHeader(int bits, uint32_t rate, uint32_t dataBytes) {
    return kit::PlainWavHeader({.channels = 2, .rate = rate, .bits = static_cast<uint16_t>(bits)},
                               dataBytes);
}

MadeInput MakeBigInput(const std::string& path, const BigInput& in, const ChunksAround& tags) {
    MadeInput made{kit::PatternBytes(static_cast<size_t>(kHeadFrames * in.FrameBytes()), 11),
                   kit::PatternBytes(static_cast<size_t>(kTailFrames * in.FrameBytes()), 12)};
    Bytes header = InputHeader(in.bits, in.rate, static_cast<uint32_t>(in.DataBytes()));
    // Offset 36 is where the fmt chunk ends (12 bytes up to WAVE, then 8 + 16 of fmt) and the data
    // chunk's own header begins.
    header.insert(header.begin() + 36, tags.before.begin(), tags.before.end());
    // The RIFF size counts everything after its own field, so it grows by the tags on both sides:
    // 20 bytes before and 30 after add 50.
    PutLe32(header, 4,
            Le32(header, 4) + static_cast<uint32_t>(tags.before.size() + tags.after.size()));
    const auto start = static_cast<int64_t>(header.size());
    const int64_t end = start + in.DataBytes();
    EXPECT_TRUE(WriteSparseFile(path, end + static_cast<int64_t>(tags.after.size()),
                                {{0, header},
                                 {start, made.head},
                                 {end - static_cast<int64_t>(made.tail.size()), made.tail},
                                 {end, tags.after}}));
    return made;
}

// Takes whole stereo frames, since the loop copies 8 widened bytes at a time. A 16-bit frame of 4
// bytes widens to 8 and comes out as 16 with fourChannel.
Bytes Converted(const Bytes& frames, int bits, bool fourChannel) {
    const Bytes widened = kit::WidenedTo32(frames, static_cast<size_t>(bits / 8));
    if (!fourChannel) return widened;
    Bytes out;
    out.reserve(2 * widened.size());
    for (size_t at = 0; at < widened.size(); at += 8)
        for (int copy = 0; copy < 2; ++copy)
            out.insert(out.end(), widened.begin() + static_cast<long>(at),
                       widened.begin() + static_cast<long>(at) + 8);
    return out;
}

Bytes ReadAt(const std::string& path, uint64_t offset, size_t count) {
    Bytes bytes(count);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t done = 0;
    // pread may return fewer bytes than asked, so it goes on from where it stopped. A file that
    // ends early or cannot be opened fails the test and gives a shorter result.
    while (fd >= 0 && done < count) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(done, count) << "reading " << path << " at " << offset;
    bytes.resize(done);
    return bytes;
}

uint64_t FileLength(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<uint64_t>(info.st_size);
}

std::string SoxiOfPipe(const std::string& path, char letter) {
    // The shell takes the first word after the script as $0 and the next as $1, so neither path
    // needs quoting inside the script.
    const RunResult r = Run(
        {"/bin/sh", "-c", "cat \"$1\" | \"$0\" -" + std::string(1, letter) + " -", Soxi(), path});
    EXPECT_EQ(r.exitCode, 0) << "soxi " << path << ": " << r.err;
    return r.out.substr(0, r.out.find_last_not_of(" \n") + 1);
}

Bytes RiffHeaderWithSizes(int channels, uint32_t rate, uint32_t riffSize, uint32_t dataBytes) {
    const auto ch = static_cast<uint16_t>(channels);
    return ByteWriter{}
        .Id("RIFF")
        .U32(riffSize)
        .Id("WAVE")
        .Id("fmt ")
        .U32(18)
        .U16(1)
        .U16(ch)
        .U32(rate)
        .U32(rate * 4 * ch)
        .U16(static_cast<uint16_t>(4 * ch))
        .U16(32)
        .U16(0)
        .Id("data")
        .U32(dataBytes)
        .bytes;
}

Bytes RiffHeader(int channels, uint32_t rate, uint32_t dataBytes) {
    // 38 is the 46-byte header less the 8 bytes of RIFF's id and size; the sum fits 32 bits up to
    // a dataBytes of 4294967257.
    return RiffHeaderWithSizes(channels, rate, dataBytes + 38, dataBytes);
}

namespace {

std::vector<std::string> PipelineArgv(const std::string& script,
                                      const std::vector<std::string>& args) {
    // The last word becomes $0, which leaves "$@" to hold just the command and its arguments.
    std::vector<std::string> argv = {"/bin/bash", "-c", script, "bash"};
    const std::vector<std::string> cli = CliCommand(false);
    argv.insert(argv.end(), cli.begin(), cli.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

RunResult RunPipeline(const std::string& script, const std::string& input,
                      const std::vector<std::string>& args) {
    RunOptions options;
    options.environment = {"IN=" + input};
    return Run(PipelineArgv(script, args), options);
}

bool WaitUntilPast(pid_t pid, const std::string& output, uint64_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    struct stat info {};
    while (!(::stat(output.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) > bytes)) {
        // Zeroed because waitid also succeeds when the child is still running; si_pid then tells
        // the two cases apart.
        siginfo_t ended{};
        // WNOWAIT: looked at, not collected.
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == pid)
            return false;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool KillOncePast(pid_t pid, const std::string& output, uint64_t bytes) {
    // A child that has ended is still uncollected here, so its pid cannot have passed to another
    // process before the kill.
    const bool past = WaitUntilPast(pid, output, bytes);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return past;
}

}  // namespace cli_test
