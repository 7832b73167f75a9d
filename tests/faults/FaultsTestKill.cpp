// What a reader (or the user after a crash) can find at the output name: watched in a
// tight loop while a long conversion runs, and after a SIGKILL at early moments. The name
// holds nothing, or the conversion's header with both sizes in agreement describing the
// whole blocks written so far, followed by at most the one block being appended. Never a
// 0-byte or header-less file, never sizes that disagree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "FaultsHarness.h"

namespace faults {
namespace {

// Long enough to be watched for a while: about 100 MB of input.
constexpr size_t kInputBlocks = 500;

struct Watched {
    std::string input, output;
};

Watched LongInput(const TempDir& dir) {
    Watched w{dir.File("long.wav"), dir.File("long_s32.wav")};
    MakeSparseWav(w.input, kInputBlocks);
    return w;
}

// --- Watched while it runs -------------------------------------------------------------

// A reader looks at the name in a tight loop while the program runs, and now and then the
// program is stopped at a random moment and looked at between two of its system calls:
// exactly the states a kill at that moment would leave.
class WatchedOutput : public ::testing::TestWithParam<Layout> {};

TEST_P(WatchedOutput, IsAlwaysAValidWavOfTheBlocksSoFar) {
    const Layout& layout = GetParam();
    TempDir dir;
    const Watched w = LongInput(dir);
    const Bytes expected = ConversionHeader(layout.outChannels, kInputBlocks);
    const size_t block = OutputBlockBytes(layout);

    std::vector<std::string> args = layout.options;
    args.insert(args.end(), {"-q", "-o", w.output, w.input});
    CliRun run(args);
    std::mt19937 rng(7);
    size_t looks = 0, stoppedLooks = 0, midRun = 0;
    std::string firstFault;
    auto note = [&](const std::string& fault, const char* when) {
        if (!fault.empty() && firstFault.empty()) firstFault = fault + " (" + when + ")";
    };
    while (!run.Ended()) {
        for (int i = 0; i < 50; ++i) {
            const Snapshot seen = TakeSnapshot(w.output);
            if (seen.state == Snapshot::State::Absent) continue;
            ++looks;
            note(JudgeHeader(seen, expected), "while it wrote");
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(rng)));
        if (!run.Pause()) break;
        const Snapshot seen = TakeSnapshot(w.output);
        run.Resume();
        if (seen.state == Snapshot::State::Absent) continue;
        ++stoppedLooks;
        if (kit::Le32(seen.header, 42) < kInputBlocks * block) ++midRun;
        note(JudgeSnapshot(seen, expected, block), "stopped");
    }
    const RunResult r = run.Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(firstFault, "") << "seen at the output name during the conversion";
    EXPECT_GE(midRun, 10u) << "the run was caught too rarely to tell (" << stoppedLooks
                           << " looks while stopped, " << looks << " while it wrote)";

    const Snapshot done = TakeSnapshot(w.output);
    ASSERT_EQ(done.state, Snapshot::State::Seen);
    EXPECT_EQ(done.header, expected);
    EXPECT_EQ(done.length, kHeaderBytes + kInputBlocks * block);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WatchedOutput, ::testing::ValuesIn(kLayouts), kit::ParamName);

// --- Killed early ------------------------------------------------------------------------

struct KillCase {
    const char* name;
    const Layout* layout;
    int afterMs;  // after the start; -1: the moment the output name appears
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const KillCase kKills[] = {
    {"SameChannelAt0ms", &kLayouts[0], 0},   {"SameChannelAt1ms", &kLayouts[0], 1},
    {"SameChannelAt2ms", &kLayouts[0], 2},   {"SameChannelAt5ms", &kLayouts[0], 5},
    {"SameChannelAt20ms", &kLayouts[0], 20}, {"SameChannelWhenTheNameAppears", &kLayouts[0], -1},
    {"FourChannelAt0ms", &kLayouts[1], 0},   {"FourChannelAt1ms", &kLayouts[1], 1},
    {"FourChannelAt2ms", &kLayouts[1], 2},   {"FourChannelAt5ms", &kLayouts[1], 5},
    {"FourChannelAt20ms", &kLayouts[1], 20}, {"FourChannelWhenTheNameAppears", &kLayouts[1], -1},
};

class KilledEarly : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledEarly, LeavesNothingOrAValidWav) {
    const KillCase& c = GetParam();
    TempDir dir;
    const Watched w = LongInput(dir);
    const Bytes expected = ConversionHeader(c.layout->outChannels, kInputBlocks);
    // The moment the name appears is met a few times, to catch the file right after it is
    // created.
    const int tries = c.afterMs < 0 ? 5 : 1;
    for (int i = 0; i < tries && !HasFailure(); ++i) {
        ::unlink(w.output.c_str());
        std::vector<std::string> args = c.layout->options;
        args.insert(args.end(), {"-q", "-o", w.output, w.input});
        CliRun run(args);
        if (c.afterMs >= 0) {
            ::usleep(static_cast<useconds_t>(c.afterMs) * 1000);
        } else {
            struct stat info {};
            while (::lstat(w.output.c_str(), &info) != 0) {
                ASSERT_FALSE(run.Ended()) << "the run ended without the name appearing";
            }
        }
        run.Kill();
        const RunResult r = run.Finish();
        const Snapshot left = TakeSnapshot(w.output);
        if (left.state == Snapshot::State::Absent) continue;
        EXPECT_EQ(JudgeSnapshot(left, expected, OutputBlockBytes(*c.layout)), "")
            << "left at the output name (run " << i + 1 << ", exit " << r.exitCode << ", signal "
            << r.signal << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledEarly, ::testing::ValuesIn(kKills), kit::ParamName);

}  // namespace
}  // namespace faults
