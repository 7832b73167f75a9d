/*
 * Runs the command-line converter as a child process under disturbed conditions, such as a low
 * descriptor limit, a stop or a kill, and judges the files it works on. A CliRun forks in its
 * constructor, gathers both output pipes in Finish and keeps the wait status as soon as one of its
 * waits has reaped the child. Its other methods look at that stored status before they signal or
 * wait. The free functions write WAV inputs, take snapshots of an output that may still be
 * growing, and return verdicts as strings, where an empty one means that nothing was found wrong.
 */
#include "FaultsHarness.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "CliCommand.h"

namespace faults {

const Layout kLayouts[2] = {
    {"SameChannel", {}, 2},
    {"FourChannel", {"-4"}, 4},
};

namespace {

// The pointers lead into the strings' own buffers, so `strings` must outlive the result and stay
// unchanged. The closing null is the end mark that execve needs.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Writes all of `bytes` at `offset`, or fails the test.
void PutAt(int fd, const void* bytes, size_t count, off_t offset) {
    // A short write counts as a failure too. The assertion leaves only this function, so a caller
    // carries on after it.
    const ssize_t put = ::pwrite(fd, bytes, count, offset);
    ASSERT_EQ(put, static_cast<ssize_t>(count)) << std::strerror(errno);
}

Bytes WavHeader(size_t dataBytes) {
    return kit::PlainWavHeader({.channels = 2, .rate = 48000, .bits = 24},
                               static_cast<uint32_t>(dataBytes));
}

}  // namespace

CliRun::CliRun(const std::vector<std::string>& args,
               const std::vector<std::string>& extraEnvironment, bool startStopped,
               std::optional<rlim_t> openFiles) {
    std::vector<std::string> argv = cli_test::CliCommand(false);
    argv.insert(argv.end(), args.begin(), args.end());
    // The extra variables replace inherited ones of the same name.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment = extraEnvironment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(),
                         [&](const std::string& extra) { return nameOf(extra) == nameOf(entry); }))
            environment.push_back(entry);
    }
    // Everything the child needs is built before the fork: after it, only system calls.
    const std::vector<char*> argvp = Pointers(argv);
    const std::vector<char*> envp = Pointers(environment);

    int out[2], err[2];
    // Close-on-exec keeps the pipes' original descriptors out of the program the child starts. The
    // copies dup2 makes on 1 and 2 do not inherit the flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (openFiles) {
            // Whatever this process has open (close-on-exec or not) takes no slot below it.
            for (int fd = 3; fd < static_cast<int>(*openFiles); ++fd) ::close(fd);
            // The limit bounds descriptor numbers, not a count: with 5, only 3 and 4 remain beside
            // the standard three. The hard limit is lowered along with the soft one.
            const rlimit limit{*openFiles, *openFiles};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
        }
        // The child halts here, before the exec, until Resume is called. The constructor's
        // WUNTRACED wait returns only once this stop has happened, so the caller knows that the
        // program has not begun.
        if (startStopped) ::raise(SIGSTOP);
        ::execve(argvp[0], argvp.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends had to be closed first, or the pipes would never report end of file.
    // From here on the destructor closes the read ends, also when the fork failed.
    out_ = out[0];
    err_ = err[0];
    if (pid_ < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return;
    }
    int status = 0;
    if (startStopped && (::waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status)))
        ADD_FAILURE() << "the child did not stop before its exec";
}

CliRun::~CliRun() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        // Reaps the killed child, so that no zombie is left behind.
        Finish(0ms);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
}

// Never blocks. A successful wait consumes the status, so it is stored for every later question. A
// stopped child counts as running, because WUNTRACED is not asked for here.
bool CliRun::Ended() {
    if (status_) return true;
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = status;
    return true;
}

void CliRun::Kill() {
    // Kill with pid -1 would reach every process this user may signal, and the number of a reaped
    // child may already belong to another process.
    if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
}

bool CliRun::Pause() {
    if (Ended()) return false;
    ::kill(pid_, SIGSTOP);
    // The signal takes effect asynchronously, and the child may end before it arrives. The result
    // is therefore true only when a stop was really seen.
    return WaitUntilStopped();
}

bool CliRun::WaitUntilStopped() {
    if (status_) return false;
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, WUNTRACED);
        if (got < 0 && errno == EINTR) continue;
        if (got != pid_) return false;
        if (WIFSTOPPED(status)) return true;
        // This wait has reaped the child, so the status must be kept: no later wait could get it
        // again.
        status_ = status;
        return false;
    }
}

void CliRun::Resume() {
    if (pid_ > 0 && !status_) ::kill(pid_, SIGCONT);
}

// Reads what the pipes have, waiting at most `timeoutMs` for something to come.
void CliRun::Drain(int timeoutMs) {
    int pipes[2] = {out_, err_};
    cli_test::DrainPipes(pipes, result_.out, result_.err, timeoutMs);
    out_ = pipes[0];
    err_ = pipes[1];
}

// Reads before it waits, since a child that fills a pipe blocks in its write and would never exit.
// The loop runs until both descriptors have turned negative.
RunResult CliRun::Finish(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (out_ >= 0 || err_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // A child that ended by itself is not marked as killed, even if its output is still being
        // read when the deadline passes.
        if (left.count() <= 0 && !killedAtDeadline && !Ended()) {
            killedAtDeadline = true;
            Kill();
        }
        // With a deadline of 5000 ms and 1200 gone, one wait lasts at most 3800 ms. The lower
        // bound of 1 matters when the child ended but the time left is zero or negative.
        Drain(killedAtDeadline ? 1000 : static_cast<int>(std::max<int64_t>(left.count(), 1)));
        if (killedAtDeadline && Ended()) break;  // a grandchild may keep the pipes open
    }
    if (!status_ && pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = status;
    }
    if (status_) {
        if (WIFEXITED(*status_)) result_.exitCode = WEXITSTATUS(*status_);
        if (WIFSIGNALED(*status_)) result_.signal = WTERMSIG(*status_);
    }
    return result_;
}

// An inherited value "a=1" gives "ASAN_OPTIONS=a=1:verify_asan_link_order=0". Passed as an extra
// variable to CliRun, the entry replaces the inherited one, which is why the old options are
// carried over.
std::string AsanOptions() {
    const char* inherited = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (inherited ? std::string(inherited) + ":" : "") +
           "verify_asan_link_order=0";
}

RunResult RunCliBounded(const std::vector<std::string>& args,
                        const std::vector<std::string>& extraEnvironment, bool* killedAtDeadline,
                        std::chrono::milliseconds deadline) {
    CliRun run(args, extraEnvironment);
    RunResult result = run.Finish(deadline);
    if (killedAtDeadline) *killedAtDeadline = run.killedAtDeadline;
    return result;
}

// The RIFF size counts what follows its own field: 4 for "WAVE", 8 + 18 for the format chunk and 8
// for the data chunk's head, so 38 plus the data. One block of two channels has 262144 data bytes
// and a RIFF size of 262182. Blocks times channels must stay below 32768, or the 32-bit size
// wraps.
Bytes ConversionHeader(int channels, size_t blocks) {
    const auto ch = static_cast<uint16_t>(channels);
    const auto data = static_cast<uint32_t>(blocks * 32768 * 4 * ch);
    return kit::ByteWriter{}
        .Id("RIFF")
        .U32(data + 38)
        .Id("WAVE")
        .Id("fmt ")
        .U32(18)
        .U16(1)
        .U16(ch)
        .U32(48000)
        .U32(48000u * 4 * ch)
        .U16(static_cast<uint16_t>(4 * ch))
        .U16(32)
        .U16(0)
        .Id("data")
        .U32(data)
        .bytes;
}

void MakeSparseWav(const std::string& path, size_t blocks) {
    const size_t dataBytes = blocks * kInputBlockBytes;
    const Bytes header = WavHeader(dataBytes);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    PutAt(fd, header.data(), header.size(), 0);
    // Extending the file leaves a hole that reads as zeros, so a long silent input takes hardly
    // any disk space.
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(header.size() + dataBytes)), 0);
    ::close(fd);
}

void MakePatternWav(const std::string& path, size_t blocks, uint32_t seed) {
    const size_t dataBytes = blocks * kInputBlockBytes;
    const Bytes header = WavHeader(dataBytes);
    // One random MiB is repeated over the whole data, and the same seed gives the same file. A MiB
    // is no multiple of the 6-byte frame, so neighbouring copies start at different places within
    // a frame.
    const Bytes stretch = kit::RandomBytes(1 << 20, seed);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    PutAt(fd, header.data(), header.size(), 0);
    for (size_t at = 0; at < dataBytes; at += stretch.size()) {
        const size_t count = std::min(stretch.size(), dataBytes - at);
        PutAt(fd, stretch.data(), count, static_cast<off_t>(header.size() + at));
    }
    ::close(fd);
}

// Returns an empty string for equal files, otherwise the first difference found.
std::string CompareFiles(const std::string& a, const std::string& b) {
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    std::string verdict;
    if (fa < 0 || fb < 0) verdict = "cannot open " + (fa < 0 ? a : b);
    std::vector<uint8_t> ba(1 << 20), bb(1 << 20);
    for (uint64_t at = 0; verdict.empty();) {
        const ssize_t ga = ::pread(fa, ba.data(), ba.size(), static_cast<off_t>(at));
        const ssize_t gb = ::pread(fb, bb.data(), bb.size(), static_cast<off_t>(at));
        if (ga < 0 || gb < 0) {
            verdict = "read error";
        } else if (ga != gb) {
            // A read stops at 1 MiB, so the totals are lower bounds. Files of 1.5 and 3 MiB are
            // reported as 1572864 and 2097152 bytes.
            verdict = "the lengths differ: " + std::to_string(at + ga) + " and " +
                      std::to_string(at + gb) + " bytes or more";
        } else if (ga == 0) {
            break;
        } else if (std::memcmp(ba.data(), bb.data(), static_cast<size_t>(ga)) != 0) {
            size_t i = 0;
            while (ba[i] == bb[i]) ++i;
            verdict = "they differ at byte " + std::to_string(at + i);
        }
        at += static_cast<uint64_t>(std::max<ssize_t>(ga, 0));
    }
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    return verdict;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened looks the same as an empty one.
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::string> TemporaryNames(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& name : Names(folder))
        if (name.front() == '.' && name.find(".s32conv-") != std::string::npos)
            found.push_back(name);
    return found;
}

Snapshot TakeSnapshot(const std::string& path) {
    Snapshot seen;
    // O_NONBLOCK keeps the open from hanging if the path is a FIFO without a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return seen;
    struct stat before {
    }, after{};
    seen.header.resize(kHeaderBytes);
    const bool looked = ::fstat(fd, &before) == 0;
    const ssize_t got = ::pread(fd, seen.header.data(), kHeaderBytes, 0);
    const bool lookedAgain = ::fstat(fd, &after) == 0;
    ::close(fd);
    seen.header.resize(static_cast<size_t>(std::max<ssize_t>(got, 0)));
    seen.length = static_cast<uint64_t>(after.st_size);
    // The header is read between two looks at the length. If they differ, the file was changing
    // and header and length may not belong together, so the state is Moving.
    const bool still = looked && lookedAgain && before.st_size == after.st_size;
    seen.state = still ? Snapshot::State::Seen : Snapshot::State::Moving;
    return seen;
}

std::string JudgeHeader(const Snapshot& seen, const Bytes& expected) {
    std::ostringstream why;
    const Bytes& h = seen.header;
    if (h.size() < kHeaderBytes || seen.length < kHeaderBytes) {
        why << "a file of " << seen.length << " bytes without a whole header: " << kit::Hex(h);
        return why.str();
    }
    const auto same = [&](size_t from, size_t to) {
        return std::equal(h.begin() + from, h.begin() + to, expected.begin() + from);
    };
    // Bytes 4 to 7 and those from 42 on hold the two sizes, which depend on how much data is
    // described. They are left out here, and JudgeSnapshot checks them.
    if (!same(0, 4) || !same(8, 42)) why << "not the conversion's header: " << kit::Hex(h);
    return why.str();
}

// The header may lag behind the data by up to one block, but must not describe more than the file
// holds. With blocks of 262144 bytes, a 46-byte header and 524288 bytes described, the RIFF size
// must be 524326 and the length between 524334 and 786478.
std::string JudgeSnapshot(const Snapshot& seen, const Bytes& expected, size_t blockBytes) {
    if (std::string fault = JudgeHeader(seen, expected); !fault.empty()) return fault;
    std::ostringstream why;
    const Bytes& h = seen.header;
    // 64-bit values keep the additions below from wrapping when a size field is near its 32-bit
    // maximum.
    const uint64_t riff = kit::Le32(h, 4), data = kit::Le32(h, 42);
    if (riff != data + 38)
        why << "the sizes disagree (RIFF " << riff << ", data " << data << ")";
    else if (data % blockBytes != 0)
        why << "the data size " << data << " is not a whole number of blocks";
    else if (seen.length < kHeaderBytes + data)
        why << "the header describes " << data << " bytes of data, the file holds "
            << seen.length - kHeaderBytes;
    else if (seen.length > kHeaderBytes + data + blockBytes)
        why << "more than a block follows the described data (" << data << " described, "
            << seen.length - kHeaderBytes << " there)";
    return why.str();
}

bool SaysAbout(const RunResult& r, const std::string& file, const std::string& reason) {
    return cli_test::HasLine(r.err, "s32conv-cli: " + file + ": " + reason);
}

}  // namespace faults
