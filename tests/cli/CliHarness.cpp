#include "CliHarness.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "CliCommand.h"

namespace cli_test {

namespace {

constexpr uid_t kNobody = 65534;

std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
    std::vector<char*> result;
    for (const auto& a : argv) result.push_back(const_cast<char*>(a.c_str()));
    result.push_back(nullptr);
    return result;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const std::vector<char*>& argv, const RunOptions& options) {
    // As a shell starts it, whatever this test process ignores.
    ::signal(SIGPIPE, SIG_DFL);
    if (options.ignoreSigxfsz) ::signal(SIGXFSZ, SIG_IGN);
    if (options.fileSizeLimit) {
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    for (const std::string& variable : options.environment)
        if (::putenv(const_cast<char*>(variable.c_str())) != 0) ::_exit(126);
    if (!options.workingDir.empty() && ::chdir(options.workingDir.c_str()) != 0) ::_exit(126);
    if (options.unprivileged) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    const char message[] = "exec failed\n";
    (void)!::write(2, message, sizeof message - 1);
    ::_exit(127);
}

void RecordStatus(int status, RunResult& result) {
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

const std::string& Tool(const char* path, const char* name) {
    static std::map<std::string, std::string> found;
    std::string& entry = found[name];
    if (entry.empty()) {
        entry = path;
        if (entry.empty() || entry.find("NOTFOUND") != std::string::npos ||
            ::access(entry.c_str(), X_OK) != 0)
            ADD_FAILURE() << name << " was not found when the build was configured (" << path
                          << "); install it and configure again";
    }
    return entry;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
    RunResult result;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    if (options.stdoutClosed) {
        // Closed before the child exists: its writes to stdout can only fail.
        ::close(out[0]);
        out[0] = -1;
    }
    const std::vector<char*> args = ArgvOf(argv);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int stdoutFd =
            options.stdoutFile.empty()
                ? out[1]
                : ::open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int stderrFd =
            options.stderrFile.empty()
                ? err[1]
                : ::open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int stdinFd =
            options.stdinFile.empty() ? 0 : ::open(options.stdinFile.c_str(), O_RDONLY);
        if (stdinFd < 0 || stdoutFd < 0 || stderrFd < 0) ::_exit(126);
        ::dup2(stdinFd, 0);
        ::dup2(stdoutFd, 1);
        ::dup2(stderrFd, 2);
        ExecChild(args, options);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        if (out[0] >= 0) ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    int pipes[2] = {out[0], err[0]};
    while (pipes[0] >= 0 || pipes[1] >= 0)
        if (!DrainPipes(pipes, result.out, result.err, -1)) break;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    RecordStatus(status, result);
    return result;
}

bool DrainPipes(int (&fds)[2], std::string& out, std::string& err, int timeoutMs) {
    pollfd polled[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    const int ready = ::poll(polled, 2, timeoutMs);
    if (ready < 0) return errno == EINTR;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        if (fds[i] < 0 || polled[i].revents == 0) continue;
        const ssize_t got = ::read(fds[i], buffer, sizeof buffer);
        if (got > 0) {
            sinks[i]->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            ::close(fds[i]);
            fds[i] = -1;
        }
    }
    return true;
}

std::string RunOnTerminal(const std::vector<std::string>& args, int& status) {
    std::vector<std::string> argv = CliCommand(false);
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<char*> argvp = ArgvOf(argv);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execv(argvp[0], argvp.data());
        ::_exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return "";
    }
    std::string screen;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0)
            screen.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;  // EIO once the tool has closed its side
    }
    ::close(master);
    ::waitpid(pid, &status, 0);
    return screen;
}

RunResult RunCli(const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> argv = CliCommand(options.unprivileged);
    // First, before any "--" of the arguments.
    if (options.log) argv.emplace_back("--log");
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, options);
}

pid_t SpawnCli(const std::vector<std::string>& args) {
    std::vector<std::string> argv = CliCommand(false);
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<char*> argvp = ArgvOf(argv);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ExecChild(argvp, RunOptions{});
    }
    return pid;
}

PipedCli::PipedCli(const std::vector<std::string>& args) {
    // A tool that stops reading must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> argv = CliCommand(false);
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<char*> argvp = ArgvOf(argv);
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ExecChild(argvp, RunOptions{});
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
}

PipedCli::~PipedCli() {
    if (pid_ > 0 && !finished_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (feeder_.joinable()) feeder_.join();  // the writes end once the tool is gone
    for (int fd : {in_, out_, err_})
        if (fd >= 0) ::close(fd);
}

bool PipedCli::Write(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void PipedCli::CloseInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

void PipedCli::Feed(Bytes first, std::shared_future<void> go, Bytes rest) {
    feeder_ = std::thread([this, first = std::move(first), go, rest = std::move(rest)] {
        if (Write(first) && go.valid() &&
            go.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
            Write(rest);
        CloseInput();
    });
}

const std::string& PipedCli::ReadOutput(size_t bytes, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    while (out_ >= 0 && result_.out.size() < bytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{out_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got > 0) {
            result_.out.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            ::close(out_);
            out_ = -1;
        }
    }
    return result_.out;
}

bool PipedCli::EndsWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        siginfo_t info{};
        // WNOWAIT: looked at, not collected, so that Finish gets its status.
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_)
            return true;
        // Its output is read meanwhile, so that a full pipe does not hold it up.
        if (out_ >= 0)
            ReadOutput(result_.out.size() + 1, std::chrono::milliseconds(5));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

RunResult PipedCli::Finish() {
    if (!feeder_.joinable()) CloseInput();
    ReadOutput(SIZE_MAX, std::chrono::seconds(60));
    if (feeder_.joinable()) feeder_.join();
    char buffer[65536];
    for (ssize_t got; err_ >= 0 && (got = ::read(err_, buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            result_.err.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    RecordStatus(status, result_);
    finished_ = true;
    return result_;
}

const std::string& Sox() { return Tool(SOX_PATH, "sox"); }
const std::string& Soxi() { return Tool(SOXI_PATH, "soxi"); }
const std::string& Ffmpeg() { return Tool(FFMPEG_PATH, "ffmpeg"); }
const std::string& Ffprobe() { return Tool(FFPROBE_PATH, "ffprobe"); }
const std::string& Flac() { return Tool(FLAC_PATH, "flac"); }
const std::string& Exiftool() { return Tool(EXIFTOOL_PATH, "exiftool"); }

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
    std::string pattern = (std::filesystem::path(parent) / "s32conv-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        return;
    }
    path_ = pattern;
    ::chmod(path_.c_str(), 0777);
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string DiskFolderFor(uint64_t bytes) {
    for (const std::filesystem::path& folder :
         {std::filesystem::temp_directory_path(), std::filesystem::current_path()}) {
        struct statfs disk {};
        if (::statfs(folder.c_str(), &disk) != 0 || disk.f_type == TMPFS_MAGIC) continue;
        const auto blockBytes =
            static_cast<uint64_t>(disk.f_frsize != 0 ? disk.f_frsize : disk.f_bsize);
        if (uint64_t{disk.f_bavail} * blockBytes >= bytes) return folder.string();
    }
    return "";
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
    for (const auto& l : Lines(text))
        if (l == line) return true;
    return false;
}

std::string Mismatch(const Bytes& ours, const Bytes& peer) {
    const size_t n = std::min(ours.size(), peer.size());
    size_t at = 0;
    while (at < n && ours[at] == peer[at]) ++at;
    if (at == n && ours.size() == peer.size()) return "";
    std::ostringstream s;
    s << "ours " << ours.size() << " bytes, peer " << peer.size() << " bytes";
    if (at < n) {
        const size_t sample = at / 4;
        auto word = [&](const Bytes& b) {
            const size_t start = sample * 4;
            return start + 4 <= b.size() ? static_cast<int32_t>(Le32(b, start)) : 0;
        };
        s << "; first difference in 32-bit sample " << sample << ": ours " << word(ours)
          << ", peer " << word(peer);
    }
    return s.str();
}

std::string Describe(const NoiseSpec& spec) {
    std::ostringstream s;
    s << (spec.maker == Maker::Sox ? "sox" : "ffmpeg") << '_' << spec.bits << "bit_"
      << spec.channels << "ch_" << spec.rate;
    if (spec.title) s << "_titled_" << spec.title;
    return s.str();
}

void MakeNoise(const NoiseSpec& spec, const std::string& path) {
    const std::string seconds = std::to_string(spec.seconds);
    const std::string rate = std::to_string(spec.rate);
    RunResult r;
    if (spec.maker == Maker::Sox) {
        r = Run({Sox(), "-R", "-D", "-n", "-r", rate, "-c", std::to_string(spec.channels), "-b",
                 std::to_string(spec.bits), "-e",
                 spec.bits == 8 ? "unsigned-integer" : "signed-integer", path, "synth", seconds,
                 "whitenoise", "vol", "0.5"});
    } else {
        // One noise source per channel, each with its own seed, merged into one stream.
        auto source = [&](int c) {
            return "anoisesrc=d=" + seconds + ":r=" + rate + ":a=0.5:seed=" + std::to_string(c + 1);
        };
        std::string graph = source(0);
        if (spec.channels > 1) {
            graph += "[n0];";
            for (int c = 1; c < spec.channels; ++c)
                graph += source(c) + "[n" + std::to_string(c) + "];";
            for (int c = 0; c < spec.channels; ++c) graph += "[n" + std::to_string(c) + "]";
            graph += "amerge=inputs=" + std::to_string(spec.channels);
        }
        const std::string codec =
            spec.bits == 8 ? "pcm_u8" : "pcm_s" + std::to_string(spec.bits) + "le";
        std::vector<std::string> argv{Ffmpeg(),          "-nostdin", "-loglevel", "error", "-y",
                                      "-filter_complex", graph,      "-c:a",      codec};
        if (spec.title) argv.insert(argv.end(), {"-metadata", std::string("title=") + spec.title});
        argv.push_back(path);
        r = Run(argv);
    }
    ASSERT_EQ(r.exitCode, 0) << Describe(spec) << ": " << r.err;
}

Bytes SoxS32(const std::string& path, const std::vector<std::string>& effects) {
    std::vector<std::string> argv{
        Sox(), "-D", path, "-t", "raw", "-b", "32", "-e", "signed-integer", "-L", "-"};
    argv.insert(argv.end(), effects.begin(), effects.end());
    const RunResult r = Run(argv);
    EXPECT_EQ(r.exitCode, 0) << "sox " << path << ": " << r.err;
    return Bytes(r.out.begin(), r.out.end());
}

Bytes FfmpegS32(const std::string& path) {
    const RunResult r = Run({Ffmpeg(), "-nostdin", "-loglevel", "error", "-i", path, "-f", "s32le",
                             "-c:a", "pcm_s32le", "-"});
    EXPECT_EQ(r.exitCode, 0) << "ffmpeg " << path << ": " << r.err;
    return Bytes(r.out.begin(), r.out.end());
}

std::string SoxiField(const std::string& path, char letter) {
    const RunResult r = Run({Soxi(), std::string("-") + letter, path});
    EXPECT_EQ(r.exitCode, 0) << "soxi " << path << ": " << r.err;
    return Trim(r.out);
}

std::map<std::string, std::string> FfprobeStream(const std::string& path) {
    const RunResult r =
        Run({Ffprobe(), "-v", "error", "-show_streams", "-of", "default=noprint_wrappers=1", path});
    EXPECT_EQ(r.exitCode, 0) << "ffprobe " << path << ": " << r.err;
    std::map<std::string, std::string> fields;
    for (const auto& line : Lines(r.out)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return fields;
}

}  // namespace cli_test
