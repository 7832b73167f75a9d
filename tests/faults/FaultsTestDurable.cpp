// What reaches the device, and what stays allocated: a -y replacement survives a power cut
// right after the run (an ext4 volume shut down without flushing its journal), its data is
// flushed before the call that puts it in place (strace), a new output without --sync costs
// no flush, and a reservation is given back at an ending at once and outlives a kill by
// little.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>

#include "CliCommand.h"
#include "FaultsHarness.h"
#include "LoopVolume.h"
#include "TestKit.h"

// The ext4 shutdown ioctl and its flag that drops the journal's unwritten part, as a power
// cut does (from the kernel's fs/ext4/ext4.h, which no installed header carries).
#ifndef EXT4_IOC_SHUTDOWN
#define EXT4_IOC_SHUTDOWN _IOR('X', 125, __u32)
#endif
#ifndef EXT4_GOING_FLAGS_NOLOGFLUSH
#define EXT4_GOING_FLAGS_NOLOGFLUSH 0x2
#endif

namespace faults {
namespace {

// --- A power cut after -y ----------------------------------------------------------------

std::string Count(const std::optional<uint64_t>& before, const std::optional<uint64_t>& after) {
    return before && after ? std::to_string(*after - *before) : std::string("(unknown)");
}

TEST(PowerCut, AfterAReplacementLeavesTheNewFileWhole) {
    // No journal commit comes by itself while the test runs: what is on the device at the
    // cut is what the program flushed before it reported success.
    const VolumeKind ext4{"mkfs.ext4", {"-q", "-F"}, "e2fsprogs", nullptr, "ext4", "commit=600"};
    LoopVolume volume(ext4, "64M");
    if (!volume.Ready()) GTEST_SKIP() << "no ext4 volume: " << volume.Why();
    TempDir dir;
    const std::string input = dir.File("in.wav"), reference = dir.File("reference.wav");
    const std::string output = volume.Folder() + "/take.wav";
    MakePatternWav(input, 16, 5);  // 11 s at 48 kHz
    ASSERT_EQ(cli_test::RunCli({"-q", "-o", reference, input}).exitCode, 0);
    // The earlier file, on the device before the run.
    MakePatternWav(dir.File("earlier.wav"), 8, 6);
    ASSERT_EQ(cli_test::RunCli({"-q", "-o", output, dir.File("earlier.wav")}).exitCode, 0);
    const int fd = ::open(volume.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::syncfs(fd), 0) << std::strerror(errno);

    const std::optional<uint64_t> flushes = volume.Flushes(), commits = volume.JournalCommits();
    const RunResult r = cli_test::RunCli({"-q", "-y", "-o", output, input});
    const auto ended = std::chrono::steady_clock::now();
    const std::string during =
        "during the run, flushes the device completed: " + Count(flushes, volume.Flushes()) +
        ", journal commits: " + Count(commits, volume.JournalCommits());
    // The cut, at once: the run has said that the new file is in place.
    uint32_t flags = EXT4_GOING_FLAGS_NOLOGFLUSH;
    const int shut = ::ioctl(fd, EXT4_IOC_SHUTDOWN, &flags);
    const int error = errno;
    const auto cut = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - ended);
    ::close(fd);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (shut != 0) GTEST_SKIP() << "no shutdown ioctl here: " << std::strerror(error);
    const std::string before = volume.Describe();
    ASSERT_TRUE(volume.Remount()) << volume.Why() << "\nbefore the restart: " << before;

    std::vector<std::string> names = Names(volume.Folder());
    std::sort(names.begin(), names.end());
    const std::string what = "cut " + std::to_string(cut.count()) + " ms after the run ended; " +
                             during + "\nbefore the restart: " + before +
                             "\nafter the restart: " + volume.Describe() +
                             "\nnames after the restart: " + ::testing::PrintToString(names);
    EXPECT_EQ(CompareFiles(output, reference), "") << "the replacement did not survive the cut\n"
                                                   << what;
    EXPECT_EQ(names, (std::vector<std::string>{"lost+found", "take.wav"})) << what;
}

// --- The flushes a run makes ---------------------------------------------------------------

struct FlushCase {
    const char* name;
    std::vector<std::string> options;
    bool earlierFile;
    // The calls, in their order, that mention the output's folder or flush: a regular
    // expression over them, one line each.
    const char* calls;
};

void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.name; }

const FlushCase kFlushes[] = {
    // The new file's data before the swap, the folder after the earlier file went.
    {"Replacement",
     {"-y"},
     true,
     "fdatasync\\(N\\)\nlinkat\\(.*\\.out\\.wav\\.s32conv-.*\nrenameat2\\(.*RENAME_EXCHANGE\\)\n"
     "unlink\\(.*\\.out\\.wav\\.s32conv-.*\nfsync\\(.*\n"},
    {"NewWithSync", {"--sync"}, false, "linkat\\(.*/out\\.wav.*\nfdatasync\\(N\\)\nfsync\\(.*\n"},
    // Nothing is flushed for a new output.
    {"New", {}, false, "linkat\\(.*/out\\.wav.*\n"},
};

class Flushes : public ::testing::TestWithParam<FlushCase> {};

TEST_P(Flushes, ComeWhereTheyAreNeededAndNowhereElse) {
    const FlushCase& c = GetParam();
    if (std::string(STRACE_PATH).empty()) GTEST_SKIP() << "strace is missing";
    TempDir dir;
    const std::string input = dir.File("in.wav"), output = dir.File("out/out.wav");
    ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0777), 0);
    MakePatternWav(input, 4, 1);
    if (c.earlierFile) {
        ASSERT_EQ(cli_test::RunCli({"-q", "-o", output, input}).exitCode, 0);
    }
    const std::string trace = dir.File("trace");
    // By pattern: not every machine has rename, link and unlink besides their *at forms.
    std::vector<std::string> args = {STRACE_PATH,
                                     "-f",
                                     "-qq",
                                     "-o",
                                     trace,
                                     "-e",
                                     "trace=/^(.*sync.*|rename.*|link.*|unlink.*)$",
                                     cli_test::CliCommand(false).back(),
                                     "-q",
                                     "-o",
                                     output,
                                     input};
    args.insert(args.end() - 4, c.options.begin(), c.options.end());
    // LeakSanitizer cannot work under ptrace: a sanitized build checks leaks in other tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    cli_test::RunOptions options;
    options.environment = {std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                           "detect_leaks=0"};
    const RunResult r = cli_test::Run(args, options);
    if (r.exitCode != 0 && r.err.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "strace cannot trace here: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // Each call by name and arguments, without the pid and the result; a flush without its
    // descriptor's number. A call another thread's call cut in two ends at "<unfinished
    // ...>"; its other half ("<... resumed>") is left out.
    std::ifstream lines(trace);
    std::string calls;
    static const std::regex call(R"(^\d+\s+(\w+)(\(.*?)(\s+=.*)?$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (!std::regex_match(line, found, call)) continue;
        const std::string name = found[1].str();
        if (name.find("sync") != std::string::npos) {
            calls.append(name).append("(N)\n");
        } else if (found[2].str().find(dir.File("out")) != std::string::npos) {
            calls.append(name).append(found[2].str()).append("\n");
        }
    }
    EXPECT_TRUE(std::regex_match(calls, std::regex(c.calls))) << calls;
}

INSTANTIATE_TEST_SUITE_P(Runs, Flushes, ::testing::ValuesIn(kFlushes), kit::ParamName);

// --- Reservations ------------------------------------------------------------------------

struct EndingCase {
    const char* name;
    int signal;
    uint64_t mostLeft;  // the most that may stay allocated past the file's end
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

const EndingCase kEndings[] = {
    {"Sigquit", SIGQUIT, uint64_t{1} << 20},
    // A kill cannot be answered: at most the step reserved ahead of the writes stays.
    {"Sigkill", SIGKILL, uint64_t{65} << 20},
};

class Reservation : public ::testing::TestWithParam<EndingCase> {};

TEST_P(Reservation, DoesNotOutliveTheRunByMuch) {
    const EndingCase& c = GetParam();
    TempDir dir;
    {
        // Only where the file system reserves blocks ahead (ext4, XFS; not tmpfs).
        const std::string probe = dir.File("probe");
        const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        struct stat info {};
        const bool reserves = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0 &&
                              ::fstat(fd, &info) == 0 && info.st_blocks > 0;
        ::close(fd);
        ::unlink(probe.c_str());
        if (!reserves) GTEST_SKIP() << "the temporary folder's file system reserves nothing";
    }
    const std::string input = dir.File("in.wav"), output = dir.File("out.wav");
    MakeSparseWav(input, 1000);  // about 500 MB of four-channel output planned
    CliRun run({"-q", "-4", "-o", output, input});
    struct stat info {};
    while (::stat(output.c_str(), &info) != 0 || info.st_size < (8 << 20)) {
        ASSERT_FALSE(run.Ended()) << "the run ended before it wrote 8 MiB";
    }
    ::kill(run.Pid(), c.signal);
    const RunResult r = run.Finish();
    EXPECT_EQ(r.signal == 0 ? r.exitCode : 128 + r.signal, 128 + c.signal) << r.err;

    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    const uint64_t allocated = static_cast<uint64_t>(info.st_blocks) * 512;
    const auto size = static_cast<uint64_t>(info.st_size);
    EXPECT_LE(allocated, size + c.mostLeft)
        << allocated - size << " bytes allocated past the end of " << size;
    const Snapshot left = TakeSnapshot(output);
    EXPECT_EQ(JudgeSnapshot(left, ConversionHeader(4, 1000), 32768u * 16), "");
}

INSTANTIATE_TEST_SUITE_P(Endings, Reservation, ::testing::ValuesIn(kEndings), kit::ParamName);

}  // namespace
}  // namespace faults
