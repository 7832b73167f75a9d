// Replacing an earlier output with -y: the new output takes the name only complete and on
// the device. A run that fails or is stopped part way (a read error, a full disk, a
// file-size limit, a signal, a kill) leaves the earlier file byte for byte and no temporary
// file, and stderr says that it was kept; a kill at any moment of the replacement leaves the
// earlier file or the complete new one under the name, and at most one temporary file that
// is one of the two.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "FaultsHarness.h"
#include "TestKit.h"

namespace faults {
namespace {

constexpr size_t kInputBlocks = 500;  // about 100 MB of input: a run that lasts a while
const char* const kKept = "the existing file was kept as it was";

// True once the program has made its output: an unnamed file (O_TMPFILE) among its open
// files, or a temporary name in `folder` where the file system has no unnamed files.
bool HasOutputOpen(pid_t pid, const std::string& folder) {
    if (!TemporaryNames(folder).empty()) return true;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        char target[4096];
        const ssize_t length =
            ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        target[length] = '\0';
        found = found || (std::strstr(target, folder.c_str()) == target &&
                          std::strstr(target, "(deleted)") != nullptr);
    }
    ::closedir(dir);
    return found;
}

// The input, an earlier conversion of another input under the output name, and the input's
// conversion made alone for comparison; the output in a folder of its own.
class Replace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        MakePatternWav(input, kInputBlocks, 1);
        MakePatternWav(dir.File("earlier.wav"), kInputBlocks / 2, 2);
        ASSERT_EQ(cli_test::RunCli({"-q", "-o", earlier, dir.File("earlier.wav")}).exitCode, 0);
        ASSERT_EQ(cli_test::RunCli({"-q", "-o", fresh, input}).exitCode, 0);
        Put(earlier);
    }
    // Puts the earlier conversion under the output name.
    void Put(const std::string& from) const {
        cli_test::WriteFile(output, cli_test::ReadFile(from));
    }
    // "" when the output name holds the earlier file and nothing else is in its folder.
    std::string EarlierKept() const {
        const std::string differs = CompareFiles(output, earlier);
        if (!differs.empty()) return "the earlier file changed: " + differs;
        if (Names(folder) != std::vector<std::string>{"out.wav"})
            return "left in the folder: " + ::testing::PrintToString(Names(folder));
        return "";
    }

    TempDir dir;
    const std::string input = dir.File("in.wav");
    const std::string earlier = dir.File("earlier_s32.wav");
    const std::string fresh = dir.File("fresh_s32.wav");
    const std::string folder = dir.File("out");
    const std::string output = folder + "/out.wav";
};

// --- Ended part way ------------------------------------------------------------------------

enum class Ending { ReadError, FileSizeLimitAtTheStart, FileSizeLimitPartWay, Signal };

struct PartWayCase {
    const char* name;
    Ending ending;
    int signal;        // for Signal: the one sent once the run writes
    int exitCode;      // -1: killed by `signal`
    const char* says;  // the reason before the kept line, after "FILE: "; nullptr for none
};

void PrintTo(const PartWayCase& c, std::ostream* os) { *os << c.name; }

const PartWayCase kPartWay[] = {
    {"ReadError", Ending::ReadError, 0, 1, "read error: Input/output error"},
    {"FileSizeLimitAtTheStart", Ending::FileSizeLimitAtTheStart, 0, 1, nullptr},
    {"FileSizeLimitPartWay", Ending::FileSizeLimitPartWay, 0, 1, "write error: File too large"},
    {"Sigint", Ending::Signal, SIGINT, 130, "interrupted after"},
    {"Sigterm", Ending::Signal, SIGTERM, 143, "interrupted after"},
    {"Sighup", Ending::Signal, SIGHUP, 129, "interrupted after"},
    {"Sigquit", Ending::Signal, SIGQUIT, 131, nullptr},
    {"Sigkill", Ending::Signal, SIGKILL, -1, nullptr},
};

class ReplacePartWay : public Replace, public ::testing::WithParamInterface<PartWayCase> {};

TEST_P(ReplacePartWay, LeavesTheEarlierFileByteForByte) {
    const PartWayCase& c = GetParam();
    std::vector<std::string> environment;
    if (c.ending == Ending::ReadError)
        environment = {"LD_PRELOAD=" READFAULT_PATH, "S32CONV_READFAULT_FILE=" + input,
                       "S32CONV_READFAULT_OFFSET=" + std::to_string(44 + 40 * kInputBlockBytes),
                       AsanOptions()};
    // The limit that refuses the run up front, from the report: 9766 KiB.
    const rlimit atStart{9766 * 1024, RLIM_INFINITY}, none{RLIM_INFINITY, RLIM_INFINITY};
    if (c.ending == Ending::FileSizeLimitAtTheStart) {
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &atStart), 0);
    }
    CliRun run({"-q", "-y", "-o", output, input}, environment);
    ::setrlimit(RLIMIT_FSIZE, &none);
    if (c.ending == Ending::FileSizeLimitPartWay || c.ending == Ending::Signal) {
        while (!HasOutputOpen(run.Pid(), folder)) {
            ASSERT_FALSE(run.Ended()) << "the run ended before it wrote";
        }
        std::this_thread::sleep_for(5ms);
        if (c.ending == Ending::Signal) {
            ::kill(run.Pid(), c.signal);
        } else {
            // Lowered from outside once the run has passed its checks, as another program
            // can: below what it has written already, so that its next write fails.
            const rlimit small{1 << 20, RLIM_INFINITY};
            ASSERT_EQ(::prlimit(run.Pid(), RLIMIT_FSIZE, &small, nullptr), 0);
        }
    }
    const RunResult r = run.Finish();

    if (c.exitCode < 0) {
        EXPECT_EQ(r.signal, c.signal) << r.err;
    } else {
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    }
    EXPECT_EQ(EarlierKept(), "");
    if (c.says != nullptr) {
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Its own line after a failure, the end of the interruption's line after a stop.
        const std::string kept = c.ending == Ending::Signal
                                     ? std::string("; ") + kKept + "\n"
                                     : "s32conv-cli: " + output + ": " + kKept + "\n";
        EXPECT_NE(r.err.find(kept), std::string::npos) << r.err;
    }
    if (c.ending == Ending::FileSizeLimitAtTheStart) {
        EXPECT_NE(r.err.find("bytes that the file-size limit allows; nothing was written"),
                  std::string::npos)
            << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ReplacePartWay, ::testing::ValuesIn(kPartWay), kit::ParamName);

// A length limit ends the run with a complete output: it replaces the earlier file.
TEST_F(Replace, ALengthLimitIsACompleteOutput) {
    const std::string limited = dir.File("limited.wav");
    const RunResult alone = cli_test::RunCli({"-q", "-t", "2", "-o", limited, input});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    const RunResult r = cli_test::RunCli({"-q", "-y", "-t", "2", "-o", output, input});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(CompareFiles(output, limited), "");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"out.wav"});
}

// --- Killed at the moments of the replacement --------------------------------------------

struct MomentCase {
    const char* call;  // the call the run is held at, before it does its work
    bool yes;          // over the earlier file; else a new output with --sync
    bool onlyTheName;  // nothing but the output name may be there
};

void PrintTo(const MomentCase& c, std::ostream* os) { *os << c.call << (c.yes ? "Yes" : "Sync"); }

const MomentCase kMoments[] = {
    {"fdatasync", true, true},  {"linkat", true, true}, {"renameat2", true, false},
    {"unlink", true, false},    {"fsync", true, true},  {"linkat", false, true},
    {"fdatasync", false, true}, {"fsync", false, true},
};

class KilledWhileReplacing : public Replace, public ::testing::WithParamInterface<MomentCase> {};

TEST_P(KilledWhileReplacing, LeavesOneOfTheTwoFilesAndAtMostOneTemporary) {
    const MomentCase& c = GetParam();
    if (!c.yes) {
        ASSERT_EQ(::unlink(output.c_str()), 0);
    }
    std::vector<std::string> args = {"-q", "-o", output, input};
    args.insert(args.begin(), c.yes ? "-y" : "--sync");
    CliRun run(args, {std::string("LD_PRELOAD=") + STOPBEFORERENAME_PATH,
                      std::string("S32CONV_STOP_AT=") + c.call, AsanOptions()});
    ASSERT_TRUE(run.WaitUntilStopped()) << "never reached " << c.call << ": " << run.Finish().err;
    run.Kill();
    run.Finish();

    auto whichFile = [&](const std::string& path) -> std::string {
        if (CompareFiles(path, fresh).empty()) return "new";
        if (c.yes && CompareFiles(path, earlier).empty()) return "earlier";
        return "neither file: " + CompareFiles(path, fresh);
    };
    const std::vector<std::string> temporaries = TemporaryNames(folder);
    EXPECT_LE(temporaries.size(), c.onlyTheName ? 0u : 1u);
    for (const std::string& name : temporaries) {
        const std::string is = whichFile(folder + "/" + name);
        EXPECT_TRUE(is == "new" || is == "earlier") << name << ": " << is;
    }
    if (c.yes || cli_test::Exists(output)) {
        const std::string is = whichFile(output);
        EXPECT_TRUE(is == "new" || is == "earlier") << is;
        // Before the new file is on the device, the earlier one has the name.
        if (std::strcmp(c.call, "fdatasync") == 0 || std::strcmp(c.call, "linkat") == 0) {
            EXPECT_EQ(is, c.yes ? "earlier" : "new");
        }
    }
    EXPECT_EQ(Names(folder).size(),
              (c.yes || cli_test::Exists(output) ? 1u : 0u) + temporaries.size());
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledWhileReplacing, ::testing::ValuesIn(kMoments),
                         [](const auto& info) {
                             return std::string(info.param.call) +
                                    (info.param.yes ? "_Yes" : "_SyncNew");
                         });

}  // namespace
}  // namespace faults
