// What the fault tests share on top of the command-line harness: a run of s32conv-cli that
// the test watches while it runs (with its own environment and a deadline), long inputs
// made in a moment, and the checks of what a reader can find at the output name.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CliHarness.h"

namespace faults {

using cli_test::Bytes;
using cli_test::RunResult;
using cli_test::TempDir;

using namespace std::chrono_literals;

// The block sizes of the conversions: 32768 frames of a stereo input per block.
constexpr size_t kInputBlockBytes = 32768 * 2 * 3;  // 24-bit stereo
constexpr size_t kHeaderBytes = 46;

// One of the two conversions, as the command line asks for it.
struct Layout {
    const char* name;
    std::vector<std::string> options;
    int outChannels;
};
extern const Layout kLayouts[2];  // same channels, four channels
inline void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }
inline size_t OutputBlockBytes(const Layout& layout) {
    return 32768u * static_cast<size_t>(layout.outChannels) * 4;
}

// How long a run may take before it counts as blocked and is killed: far past what any
// run here needs, also on a disk that the suite's large tests keep busy.
constexpr std::chrono::seconds kRunDeadline{60};

// s32conv-cli running in the background; its stdout and stderr are kept until Finish.
class CliRun {
public:
    // Starts the program with `args`; `extraEnvironment` ("NAME=value") is added to the
    // child's environment only. A child started stopped waits before its exec until Resume,
    // so that several runs can be let go at one moment. With `openFiles`, the child starts
    // with that RLIMIT_NOFILE and nothing open below it but its standard streams.
    explicit CliRun(const std::vector<std::string>& args,
                    const std::vector<std::string>& extraEnvironment = {},
                    bool startStopped = false, std::optional<rlim_t> openFiles = std::nullopt);
    ~CliRun();  // kills a child that is still running
    CliRun(const CliRun&) = delete;
    CliRun& operator=(const CliRun&) = delete;

    pid_t Pid() const { return pid_; }
    // True once the child has ended (it is then reaped, and Finish only collects).
    bool Ended();
    // Waits for the end, at most `deadline` from now; a child still running then is killed
    // with SIGKILL and `killedAtDeadline` is set.
    RunResult Finish(std::chrono::milliseconds deadline = kRunDeadline);
    void Kill();  // SIGKILL now
    // Stops the child (SIGSTOP) and waits until it has stopped, which is between two of its
    // system calls; false when it ended instead.
    bool Pause();
    // Waits until the child stops by itself (SIGSTOP from a preloaded shim); false when it
    // ended instead.
    bool WaitUntilStopped();
    void Resume();  // SIGCONT
    bool killedAtDeadline = false;

private:
    void Drain(int timeoutMs);

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::optional<int> status_;
    RunResult result_;
};

// The ASAN_OPTIONS entry for a run with a preloaded shim: a sanitizer build's runtime would
// otherwise insist on coming first in the library list.
std::string AsanOptions();

// Runs the program to its end (at most `deadline`) and returns what it did.
RunResult RunCliBounded(const std::vector<std::string>& args,
                        const std::vector<std::string>& extraEnvironment = {},
                        bool* killedAtDeadline = nullptr,
                        std::chrono::milliseconds deadline = kRunDeadline);

// A 24-bit stereo 48 kHz WAV file of `blocks` whole input blocks (44-byte header), made
// without writing the samples: the data chunk is a hole that reads as silence.
void MakeSparseWav(const std::string& path, size_t blocks);
// The same with samples: a 1 MiB stretch of random bytes from `seed`, repeated.
void MakePatternWav(const std::string& path, size_t blocks, uint32_t seed);

// The header of a finished conversion of `blocks` input blocks of MakeSparseWav's 48 kHz
// input into `channels`.
Bytes ConversionHeader(int channels, size_t blocks);

// "" when the two files hold the same bytes, otherwise where they first differ.
std::string CompareFiles(const std::string& a, const std::string& b);
// The names in `folder` (without "." and "..").
std::vector<std::string> Names(const std::string& folder);
// The names in `folder` that are temporary files of a conversion (".NAME.s32conv-...").
std::vector<std::string> TemporaryNames(const std::string& folder);

// What a reader finds at an output name at one moment.
struct Snapshot {
    enum class State { Absent, Moving, Seen } state = State::Absent;
    Bytes header;         // the first 46 bytes (fewer when the file is shorter)
    uint64_t length = 0;  // the file's length while the header was read
};
// Opens `path`, reads its header and its length; Moving when the length changed while the
// header was read (then the two do not describe one moment).
Snapshot TakeSnapshot(const std::string& path);
// "" when `seen` holds a whole header that is `expected`'s (the finished file's) apart
// from the two sizes. Those bytes are written before the file takes its name and never
// again, so this holds for a look taken at any moment, also while the program writes.
std::string JudgeHeader(const Snapshot& seen, const Bytes& expected);
// "" when `seen` is what the output may be between two system calls of the program (a look
// while it is stopped, or after it was killed): JudgeHeader, and the sizes in agreement,
// describing whole blocks of `blockBytes`, followed by at most the one block being
// appended. A look while the program writes can catch its one write of both sizes half
// done: the kernel does not order a read against a write of the same bytes.
std::string JudgeSnapshot(const Snapshot& seen, const Bytes& expected, size_t blockBytes);

// True when stderr has the line "s32conv-cli: FILE: REASON".
bool SaysAbout(const RunResult& r, const std::string& file, const std::string& reason);

}  // namespace faults
