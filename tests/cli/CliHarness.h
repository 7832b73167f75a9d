// What the command-line tests share: running programs (the tool and its peers sox and
// ffmpeg) with their output captured, scratch directories, and reading WAV files.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "TestKit.h"

namespace cli_test {

using kit::Bytes;
using kit::DataChunk;
using kit::ExpectConsistentSizes;
using kit::ExpectOutputHeader;
using kit::Le16;
using kit::Le32;
using kit::PutLe32;

struct RunResult {
    int exitCode = -1;  // -1 when the program did not exit by itself
    int signal = 0;     // the signal that ended it, if any
    std::string out;
    std::string err;
};

struct RunOptions {
    std::optional<rlim_t> fileSizeLimit;   // RLIMIT_FSIZE of the child
    bool ignoreSigxfsz = false;            // the child starts with SIGXFSZ ignored
    bool unprivileged = false;             // the child runs as uid/gid 65534
    std::string workingDir;                // where the child runs, if not here
    bool stdoutClosed = false;             // stdout is a pipe that nobody reads: EPIPE
    std::string stdinFile;                 // stdin is this file or folder, opened for reading
    std::string stdoutFile;                // stdout is this file (created) instead of a pipe
    std::string stderrFile;                // stderr is this file (created) instead of a pipe
    std::vector<std::string> environment;  // "NAME=value": set in the child besides ours
    // RunCli only: --log before the arguments, for a test that reads the window's log (on
    // stdout; on stderr with -o -)
    bool log = false;
};

// Runs argv[0] (a path) with the arguments that follow, waits for it and returns its
// status and everything it wrote on stdout and stderr.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});
// Waits up to `timeoutMs` (-1: for ever) for output on the open ones of `fds` (stdout and
// stderr pipes; -1 for a closed one), appends what comes to `out` and `err`, and closes and
// clears a pipe at its end. False when polling failed for another reason than a signal.
bool DrainPipes(int (&fds)[2], std::string& out, std::string& err, int timeoutMs);
// Runs s32conv-cli with `args`.
RunResult RunCli(const std::vector<std::string>& args, const RunOptions& options = {});
// Runs s32conv-cli with its standard output and error on a pseudo-terminal; returns what
// the terminal received, and its wait status in `status`.
std::string RunOnTerminal(const std::vector<std::string>& args, int& status);
// Starts s32conv-cli with `args`, stdout and stderr going nowhere; returns its pid.
pid_t SpawnCli(const std::vector<std::string>& args);

// A running s32conv-cli whose standard input the test writes and whose standard output it
// reads while the tool runs (pipes both); standard error is collected at the end.
class PipedCli {
public:
    explicit PipedCli(const std::vector<std::string>& args);
    ~PipedCli();  // kills the tool if it still runs
    PipedCli(const PipedCli&) = delete;
    PipedCli& operator=(const PipedCli&) = delete;

    pid_t Pid() const { return pid_; }
    // Writes all of `bytes` to the tool's standard input; false when it stopped reading.
    bool Write(const Bytes& bytes);
    void CloseInput();
    // Writes `bytes` and closes standard input from a thread of its own, while the test
    // reads; Finish waits for it. With `go`, the thread writes `first`, waits for `go`
    // (30 s at most), then writes `rest`.
    void Feed(Bytes bytes) { Feed(std::move(bytes), {}, {}); }
    void Feed(Bytes first, std::shared_future<void> go, Bytes rest);
    // Reads the tool's standard output until at least `bytes` bytes have come in all, or
    // `timeout` passed; returns what has come so far.
    const std::string& ReadOutput(size_t bytes, std::chrono::milliseconds timeout);
    // Waits up to `timeout` for the tool to end by itself, its standard input left open;
    // true when it did. Finish still collects it.
    bool EndsWithin(std::chrono::milliseconds timeout);
    // Closes standard input, reads both outputs to their ends and waits for the tool.
    RunResult Finish();

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    RunResult result_;
    bool finished_ = false;
    std::thread feeder_;
};

// The peers, as found when the build was configured.
const std::string& Sox();
const std::string& Soxi();
const std::string& Ffmpeg();
const std::string& Ffprobe();
const std::string& Flac();
const std::string& Exiftool();

// A fresh directory (mode 0777, so that an unprivileged child can work in it), removed
// with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::string& parent);  // in `parent` instead of the temporary folder
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Where a test may write files of gigabytes: the temporary folder, or the folder the test
// runs in (the build tree) when the temporary folder is a tmpfs that the machine's memory
// would hold. "" when neither has `bytes` free.
std::string DiskFolderFor(uint64_t bytes);

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
bool Exists(const std::string& path);
std::vector<std::string> Lines(const std::string& text);
bool HasLine(const std::string& text, const std::string& line);

// "" when equal; otherwise the sizes or the first differing 32-bit sample, so that a
// failure does not print megabytes.
std::string Mismatch(const Bytes& ours, const Bytes& peer);

// Inputs written by a peer.
enum class Maker { Sox, Ffmpeg };
struct NoiseSpec {
    Maker maker = Maker::Sox;
    int bits = 24;  // 8, 16, 24 or 32 (integer samples)
    int channels = 2;
    int rate = 48000;
    double seconds = 3;
    const char* title = nullptr;  // ffmpeg only: a title tag, written in a LIST chunk
};
std::string Describe(const NoiseSpec& spec);
inline void PrintTo(const NoiseSpec& spec, std::ostream* os) { *os << Describe(spec); }
// Writes white noise as `spec` says to `path` (channels of different noise).
void MakeNoise(const NoiseSpec& spec, const std::string& path);

// The samples of `path` as sox produces them: 32-bit signed little-endian raw, after the
// effects in `effects` (e.g. {"remix", "1", "2", "1", "2"}), without dither.
Bytes SoxS32(const std::string& path, const std::vector<std::string>& effects = {});
// The samples of `path` as ffmpeg decodes them to 32-bit signed little-endian raw.
Bytes FfmpegS32(const std::string& path);
// soxi -<letter> on `path`, trimmed.
std::string SoxiField(const std::string& path, char letter);
// The key=value lines of `ffprobe -show_streams` for the first stream.
std::map<std::string, std::string> FfprobeStream(const std::string& path);

}  // namespace cli_test
