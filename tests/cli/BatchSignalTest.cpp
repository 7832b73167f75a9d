// A batch's jobs are threads of one process: no child processes; a stop signal stops every
// running job after its block in progress and starts no other; SIGQUIT ends them all at
// once; a terminal's Ctrl-Z stops every job until SIGCONT. The jobs are caught half way by
// stopping the process (SIGSTOP) once every output has a name and none is complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "CliCommand.h"
#include "CliHarness.h"
#include "SparseFile.h"

namespace cli_test {
namespace {

using namespace std::chrono_literals;

// Long enough to be caught half way: about 100 MB of input each, most of it a hole.
constexpr size_t kBlocks = 500;
constexpr size_t kInputBlock = 32768 * 6, kOutputBlock = 32768 * 8;
constexpr off_t kHeader = 46;
constexpr off_t kFullOutput = kHeader + kBlocks * kOutputBlock;
constexpr int kTries = 5;

void MakeLongInput(const std::string& path) {
    const uint32_t data = kBlocks * kInputBlock;
    const Bytes header = kit::PlainWavHeader({.channels = 2, .rate = 48000, .bits = 24}, data);
    ASSERT_TRUE(WriteSparseFile(path, static_cast<int64_t>(header.size() + data), {{0, header}}));
}

off_t SizeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// The threads of process `pid`.
std::vector<std::string> Tasks(pid_t pid) {
    std::vector<std::string> tasks;
    std::error_code error;
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        tasks.push_back(e.path().filename().string());
    return tasks;
}

std::string TaskFile(pid_t pid, const std::string& task, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + task + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// True when every thread of `pid` is stopped ('T' in its stat line).
bool AllStopped(pid_t pid) {
    const std::vector<std::string> tasks = Tasks(pid);
    if (tasks.empty()) return false;
    for (const std::string& task : tasks) {
        const std::string stat = TaskFile(pid, task, "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T')
            return false;
    }
    return true;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

// Every output has its name and a block, and none is half done.
bool HalfWay(const std::vector<std::string>& outputs) {
    for (const std::string& output : outputs) {
        const off_t size = SizeOf(output);
        if (size < kHeader + static_cast<off_t>(kOutputBlock) || size >= kFullOutput / 2)
            return false;
    }
    return true;
}

// The output's header: both sizes agree with each other and describe whole blocks, of
// which the file holds all (and, after an ending at once, at most part of one more).
struct Described {
    off_t dataBytes = -1;
    off_t fileBytes = -1;
};

Described ReadDescribed(const std::string& path) {
    Bytes header(kHeader);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(header.data()), kHeader);
    if (!in) return {};
    const uint32_t data = Le32(header, 42);
    EXPECT_EQ(Le32(header, 4), data + 38) << path << ": the two sizes disagree";
    EXPECT_EQ(data % kOutputBlock, 0u) << path << ": not a whole number of blocks";
    return {static_cast<off_t>(data), SizeOf(path)};
}

std::string Seconds(off_t frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(frames) / 48000);
    return text;
}

class BatchOfThree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(outDir.c_str(), 0777), 0);
        for (const char* name : {"a", "b", "c", "d"}) {
            inputs.push_back(dir.File(std::string(name) + ".wav"));
            MakeLongInput(inputs.back());
            outputs.push_back(outDir + "/" + name + "_32bit.wav");
        }
    }
    std::vector<std::string> Args(std::vector<std::string> options, size_t count) const {
        options.insert(options.end(), {"-j", "3", "-d", outDir});
        options.insert(options.end(), inputs.begin(), inputs.begin() + count);
        return options;
    }
    void Empty() const {
        for (const auto& e : std::filesystem::directory_iterator(outDir))
            std::filesystem::remove(e);
    }
    std::vector<std::string> Running() const { return {outputs.begin(), outputs.begin() + 3}; }

    // Starts the batch until it is caught half way and stopped; false when every try missed.
    bool StartAndCatch(std::unique_ptr<PipedCli>& cli, const std::vector<std::string>& args) {
        for (int i = 0; i < kTries; ++i) {
            Empty();
            cli = std::make_unique<PipedCli>(args);
            if (!WaitFor([&] { return HalfWay(Running()); }, 10s)) continue;
            ::kill(cli->Pid(), SIGSTOP);
            if (WaitFor([&] { return AllStopped(cli->Pid()); }, 5s) && HalfWay(Running()))
                return true;
            ::kill(cli->Pid(), SIGCONT);
            cli->Finish();
        }
        return false;
    }

    TempDir dir;
    std::string outDir = dir.File("out");
    std::vector<std::string> inputs, outputs;
};

TEST_F(BatchOfThree, RunsItsJobsOnThreadsOfOneProcess) {
    std::unique_ptr<PipedCli> cli;
    ASSERT_TRUE(StartAndCatch(cli, Args({"-q"}, 3))) << "never caught half way";
    const std::vector<std::string> tasks = Tasks(cli->Pid());
    EXPECT_GE(tasks.size(), 4u) << "the main thread and one thread for each job";
    for (const std::string& task : tasks)
        EXPECT_EQ(TaskFile(cli->Pid(), task, "children"), "") << "a child process of " << task;
    ::kill(cli->Pid(), SIGCONT);
    const RunResult r = cli->Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& output : Running()) {
        const Described d = ReadDescribed(output);
        EXPECT_EQ(d.fileBytes, kFullOutput) << output;
        EXPECT_EQ(d.dataBytes, kFullOutput - kHeader) << output;
    }
}

struct StopCase {
    const char* name;
    int signal;
    int exitCode;
    bool atOnce;  // no block is finished after the signal, and no summary is given
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class BatchStop : public BatchOfThree, public ::testing::WithParamInterface<StopCase> {};

TEST_P(BatchStop, EndsEveryRunningJobAndStartsNoOther) {
    const StopCase& c = GetParam();
    std::unique_ptr<PipedCli> cli;
    ASSERT_TRUE(StartAndCatch(cli, Args({}, 4))) << "never caught half way";
    // Pending while stopped: met when the process goes on. The thread that takes it may
    // wait for a processor a while, and the others see the stop only then: each job ends
    // after a few blocks, not always after the one in progress (the single run's test
    // holds it to that).
    ASSERT_EQ(::kill(cli->Pid(), c.signal), 0);
    ASSERT_EQ(::kill(cli->Pid(), SIGCONT), 0);
    const RunResult r = cli->Finish();

    EXPECT_EQ(r.exitCode, c.exitCode) << "signal " << r.signal << "\n" << r.err;
    EXPECT_FALSE(Exists(outputs[3])) << "a job started after the stop";
    std::vector<std::string> expectedEntries;
    for (size_t i = 0; i < 3; ++i) {
        const std::string& output = outputs[i];
        expectedEntries.push_back(std::filesystem::path(output).filename().string());
        const Described d = ReadDescribed(output);
        ASSERT_GE(d.dataBytes, 0) << output;
        EXPECT_LT(d.dataBytes, kFullOutput - kHeader) << output << " went on to its end";
        if (c.atOnce) {
            EXPECT_GE(d.fileBytes, kHeader + d.dataBytes) << output;
            // The block being appended may be there, its size not yet in the header.
            EXPECT_LE(d.fileBytes, kHeader + d.dataBytes + static_cast<off_t>(kOutputBlock))
                << output;
        } else {
            EXPECT_EQ(d.fileBytes, kHeader + d.dataBytes) << output;
            EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + output + ": interrupted after " +
                                           Seconds(d.dataBytes / 8) +
                                           " seconds were converted; the output is a valid "
                                           "WAV file of them"))
                << r.err;
        }
    }
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(kit::DirectoryEntries(outDir), expectedEntries) << "a temporary was left";
    const std::vector<std::string> errLines = Lines(r.err);
    if (c.atOnce)
        EXPECT_FALSE(HasLine(r.err, "s32conv-cli: 0 converted, 0 refused, 3 failed, 1 not started"))
            << r.err;
    else
        EXPECT_EQ(errLines.empty() ? "" : errLines.back(),
                  "s32conv-cli: 0 converted, 0 refused, 3 failed, 1 not started")
            << r.err;
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchStop,
                         ::testing::Values(StopCase{"Interrupt", SIGINT, 130, false},
                                           StopCase{"Terminate", SIGTERM, 143, false},
                                           StopCase{"Hangup", SIGHUP, 129, false},
                                           StopCase{"Quit", SIGQUIT, 131, true}),
                         kit::ParamName);

// s32conv-cli as the foreground job of a terminal, as a shell with job control runs it: a
// session leader on a pseudo-terminal starts it in a process group of its own and makes that
// the terminal's foreground group, so that the terminal's Ctrl-Z reaches it (and only it).
class TerminalJob {
public:
    TerminalJob() = default;
    void Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv = CliCommand(false);
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argvp;
        for (std::string& a : argv) argvp.push_back(a.data());
        argvp.push_back(nullptr);
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master_, 0) << std::strerror(errno);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        const std::string slave = ::ptsname(master_);
        int report[2];
        ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
        leader_ = ::fork();
        if (leader_ == 0) Lead(slave.c_str(), argvp, report[1]);  // only async-signal-safe calls
        ::close(report[1]);
        ASSERT_GT(leader_, 0);
        ASSERT_EQ(::read(report[0], &tool_, sizeof tool_), static_cast<ssize_t>(sizeof tool_))
            << "the session leader did not start the tool";
        ::close(report[0]);
        // The terminal shows what the tool writes; nobody needs it, but it must be read.
        reader_ = std::thread([fd = master_] {
            char buffer[4096];
            while (::read(fd, buffer, sizeof buffer) > 0 || errno == EINTR) {
            }
        });
    }
    ~TerminalJob() {
        if (leader_ > 0 && status_ < 0) {
            ::kill(tool_, SIGKILL);
            ::kill(leader_, SIGKILL);
            ::waitpid(leader_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);  // ends the reader (EIO)
        if (reader_.joinable()) reader_.join();
    }
    TerminalJob(const TerminalJob&) = delete;
    TerminalJob& operator=(const TerminalJob&) = delete;

    pid_t Tool() const { return tool_; }
    // Keys typed on the terminal.
    void Type(const std::string& keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // The tool's exit status, as its session leader saw it; -1 when it did not end in time.
    int Wait(std::chrono::milliseconds timeout) {
        WaitFor(
            [&] {
                int status = 0;
                if (::waitpid(leader_, &status, WNOHANG) == leader_)
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
                return status_ >= 0;
            },
            timeout);
        return status_;
    }

private:
    [[noreturn]] static void Lead(const char* slave, const std::vector<char*>& argv, int report) {
        ::setsid();
        const int tty = ::open(slave, O_RDWR);  // the session's controlling terminal
        if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(125);
        const pid_t tool = ::fork();
        if (tool == 0) {
            ::setpgid(0, 0);
            ::signal(SIGPIPE, SIG_DFL);
            for (int fd = 0; fd < 3; ++fd) ::dup2(tty, fd);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::setpgid(tool, tool);  // either side may come first
        ::tcsetpgrp(tty, tool);
        (void)!::write(report, &tool, sizeof tool);
        int status = 0;
        while (::waitpid(tool, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }

    pid_t leader_ = -1, tool_ = -1;
    int master_ = -1;
    int status_ = -1;
    std::thread reader_;
};

TEST_F(BatchOfThree, CtrlZOnTheTerminalStopsEveryJobUntilItGoesOn) {
    bool caught = false;
    for (int i = 0; i < kTries && !caught && !HasFailure(); ++i) {
        Empty();
        TerminalJob job;
        ASSERT_NO_FATAL_FAILURE(job.Start(Args({"-q"}, 3)));
        if (!WaitFor([&] { return HalfWay(Running()); }, 10s)) continue;
        job.Type("\x1a");  // Ctrl-Z
        if (!WaitFor([&] { return AllStopped(job.Tool()); }, 5s) || !HalfWay(Running())) {
            job.Wait(60s);
            continue;
        }
        caught = true;
        std::vector<off_t> stopped;
        for (const std::string& output : Running()) stopped.push_back(SizeOf(output));
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(AllStopped(job.Tool())) << "a thread went on";
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(SizeOf(outputs[k]), stopped[k]) << outputs[k] << " grew while stopped";
        ASSERT_EQ(::kill(job.Tool(), SIGCONT), 0);  // as the shell's fg does
        EXPECT_EQ(job.Wait(60s), 0);
        for (const std::string& output : Running()) {
            const Described d = ReadDescribed(output);
            EXPECT_EQ(d.fileBytes, kFullOutput) << output;
            EXPECT_EQ(d.dataBytes, kFullOutput - kHeader) << output;
        }
    }
    EXPECT_TRUE(caught) << "never caught half way";
}

}  // namespace
}  // namespace cli_test
