// Two conversions aimed at one output name, both with -y. Whatever the timing, the file at
// the name ends up as exactly the conversion of one input, never a mixture of both; while
// one run writes the file, the other is refused with a clear line and exit 1. Runs that did
// not overlap may both succeed; then the later one's file is there. Over an earlier file,
// which stays under the name until the first run's output is complete, the first run's lock
// on it stands for the name: a second run is refused, with -y or without.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "FaultsHarness.h"

namespace faults {
namespace {

constexpr size_t kInputBlocks = 500;  // about 100 MB each: the runs overlap
constexpr int kTries = 3;
const char* const kBusy = "another conversion is writing this file; it was not touched";

class TwoRuns : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            inputs[i] = dir.File(i == 0 ? "a.wav" : "b.wav");
            conversions[i] = dir.File(i == 0 ? "a_s32.wav" : "b_s32.wav");
            MakePatternWav(inputs[i], kInputBlocks, static_cast<uint32_t>(i + 1));
            const RunResult r = cli_test::RunCli({"-q", "-o", conversions[i], inputs[i]});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        ASSERT_NE(CompareFiles(conversions[0], conversions[1]), "");
    }

    std::vector<std::string> Args(int i) const { return {"-q", "-y", "-o", output, inputs[i]}; }

    // Which input's conversion the output is, or -1 with `why` set.
    int WhoseFile(std::string& why) const {
        for (int i = 0; i < 2; ++i)
            if (CompareFiles(output, conversions[i]).empty()) return i;
        why = "neither conversion: against a's, " + CompareFiles(output, conversions[0]) +
              "; against b's, " + CompareFiles(output, conversions[1]);
        return -1;
    }

    TempDir dir;
    std::string inputs[2], conversions[2];
    std::string output = dir.File("out.wav");
};

TEST_F(TwoRuns, StartedTogetherLeaveOneConversionAndRefuseTheOther) {
    int refusals = 0;
    for (int attempt = 1; attempt <= kTries && !HasFailure(); ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        ::unlink(output.c_str());
        // Both wait before their exec and are let go together.
        CliRun a(Args(0), {}, true), b(Args(1), {}, true);
        a.Resume();
        b.Resume();
        // Which one ended last: the one whose file stays when both succeed.
        int last = -1;
        for (bool endedA = false, endedB = false; !endedA || !endedB;) {
            if (!endedA && a.Ended()) endedA = true, last = 0;
            if (!endedB && b.Ended()) endedB = true, last = 1;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const RunResult results[2] = {a.Finish(), b.Finish()};
        const int succeeded = (results[0].exitCode == 0) + (results[1].exitCode == 0);
        std::string why;
        const int whose = WhoseFile(why);
        EXPECT_GE(whose, 0) << why;
        EXPECT_GE(succeeded, 1) << results[0].err << results[1].err;
        if (succeeded == 2) {
            EXPECT_EQ(whose, last) << "both succeeded, yet the earlier one's file is there";
            continue;
        }
        ++refusals;
        for (int i = 0; i < 2; ++i) {
            if (results[i].exitCode == 0) {
                EXPECT_EQ(whose, i) << "the run that succeeded does not have its file there";
            } else {
                EXPECT_EQ(results[i].exitCode, 1) << results[i].err;
                EXPECT_TRUE(SaysAbout(results[i], output, kBusy)) << results[i].err;
            }
        }
    }
    EXPECT_GE(refusals, 1) << "the two runs never overlapped in " << kTries << " tries";
}

// The second run starts once the first one's file has its name: it must neither write into
// it nor take the name away from it.
TEST_F(TwoRuns, TheLaterOneIsRefusedAndTheEarlierGoesOn) {
    CliRun first(Args(0));
    struct stat info {};
    while (::lstat(output.c_str(), &info) != 0) {
        ASSERT_FALSE(first.Ended()) << "the first run ended before its file had its name";
    }
    CliRun second(Args(1));
    const RunResult later = second.Finish();
    const RunResult earlier = first.Finish();

    EXPECT_EQ(later.exitCode, 1) << later.err;
    EXPECT_TRUE(SaysAbout(later, output, kBusy)) << later.err;
    EXPECT_EQ(earlier.exitCode, 0) << earlier.err;
    EXPECT_EQ(CompareFiles(output, conversions[0]), "") << "not the first run's conversion";
}

// True when process `pid` holds a lock on the file `path` (/proc/locks names its inode).
bool HoldsLock(pid_t pid, const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    std::ifstream locks("/proc/locks");
    const std::string owner = std::string(" ").append(std::to_string(pid)).append(" ");
    const std::string inode = std::string(":").append(std::to_string(info.st_ino)).append(" ");
    for (std::string line; std::getline(locks, line);)
        if (line.find(owner) != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    return false;
}

class OverAnEarlierFile : public TwoRuns, public ::testing::WithParamInterface<bool> {};

TEST_P(OverAnEarlierFile, TheLaterOneIsRefusedAndTheEarlierGoesOn) {
    const bool secondYes = GetParam();
    cli_test::WriteFile(output, kit::PlainWav({.channels = 2, .rate = 48000, .bits = 32},
                                              kit::RandomBytes(4096, 9)));
    // The first run stops itself with its output complete, before it flushes it: it holds
    // the earlier file's lock then, however loaded the machine is.
    CliRun first(Args(0), {std::string("LD_PRELOAD=") + STOPBEFORERENAME_PATH,
                           "S32CONV_STOP_AT=fdatasync", AsanOptions()});
    ASSERT_TRUE(first.WaitUntilStopped()) << "never flushed: " << first.Finish().err;
    ASSERT_TRUE(HoldsLock(first.Pid(), output))
        << "the first run holds no lock on the earlier file";
    std::vector<std::string> args = Args(1);
    if (!secondYes) args.erase(args.begin() + 1);
    CliRun second(args);
    const RunResult later = second.Finish();
    first.Resume();
    const RunResult earlierRun = first.Finish();

    EXPECT_EQ(later.exitCode, 1) << later.err;
    // Judged busy before any question: the answer would not matter.
    EXPECT_TRUE(SaysAbout(later, output, kBusy)) << later.err;
    EXPECT_EQ(earlierRun.exitCode, 0) << earlierRun.err;
    EXPECT_EQ(CompareFiles(output, conversions[0]), "") << "not the first run's conversion";
    EXPECT_EQ(TemporaryNames(dir.Path()).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Second, OverAnEarlierFile, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithYes" : "WithoutYes"; });

}  // namespace
}  // namespace faults
