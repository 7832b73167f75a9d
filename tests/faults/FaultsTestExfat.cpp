// Outputs on exFAT, the file system of SD cards and USB sticks, mounted through FUSE from an
// image on a loop device: there renameat2 fails with EINVAL and link with EPERM, so an
// output takes its name by a plain rename. The promises are those on ext4: a new output,
// one replaced with -y (and kept without), names up to the folder's longest, a file that
// takes the name after the question, and a kill during the run.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "FaultsHarness.h"
#include "LoopVolume.h"

namespace faults {
namespace {

const char* const kFinishedLine = "ファイル書き込み終了";

const VolumeKind kExfat{"mkfs.exfat", {}, "exfatprogs, exfat-fuse", "mount.exfat-fuse", "", ""};

// An exFAT volume for the test (where it needs one), the input in the temporary folder
// beside it, and the input's conversion made there for comparison.
class Exfat : public ::testing::Test {
protected:
    void SetUp() override {
        if (NeedsExfat()) {
            volume_ = std::make_unique<LoopVolume>(kExfat);
            if (!volume_->Ready()) GTEST_SKIP() << "no exFAT volume: " << volume_->Why();
            folder = volume_->Folder();
        }
        cli_test::WriteFile(input, kit::PlainWav({.channels = 2, .rate = 48000, .bits = 24},
                                                 kit::RandomBytes(300000, 3)));
    }
    virtual bool NeedsExfat() const { return true; }
    void TearDown() override {
        // Nothing of a run may stay open on the volume when it is unmounted.
        volume_.reset();
    }

    Bytes Reference(const std::vector<std::string>& options) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-q", "-o", local.File("reference.wav"), input});
        const RunResult r = cli_test::RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return cli_test::ReadFile(local.File("reference.wav"));
    }

    TempDir local;
    std::string input = local.File("in.wav");
    std::string folder;

private:
    std::unique_ptr<LoopVolume> volume_;
};

class ExfatOutput : public Exfat, public ::testing::WithParamInterface<Layout> {};

TEST_P(ExfatOutput, IsCreatedReplacedWithYesAndKeptWithout) {
    const std::vector<std::string>& options = GetParam().options;
    const Bytes expected = Reference(options);
    const std::string output = folder + "/out.wav";
    auto run = [&](std::vector<std::string> before) {
        before.insert(before.begin(), options.begin(), options.end());
        before.insert(before.end(), {"-o", output, input});
        return cli_test::RunCli(before, {.log = true});
    };
    const RunResult created = run({});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(CompareFiles(output, local.File("reference.wav")), "");

    const Bytes old = kit::PatternBytes(7000);
    cli_test::WriteFile(output, old);
    const RunResult kept = run({});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_TRUE(SaysAbout(kept, output, "exists and was not touched; -y replaces it")) << kept.err;
    EXPECT_TRUE(cli_test::ReadFile(output) == old);

    const RunResult replaced = run({"-y"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_TRUE(cli_test::ReadFile(output) == expected) << "not replaced by the conversion";
    EXPECT_EQ(replaced.out, created.out) << "replacing shows another log than creating";
    EXPECT_TRUE(TemporaryNames(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ExfatOutput, ::testing::ValuesIn(kLayouts), kit::ParamName);

// exFAT counts a name's length in UTF-16 units: 255 ASCII bytes, or far more bytes of
// accented letters. The temporary name is cut to the folder's 255 bytes either way.
TEST_F(Exfat, TakesNamesOfTheLongestLengths) {
    const Bytes expected = Reference({});
    std::string accented;
    for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";
    for (const std::string& name : {std::string(251, 'n') + ".wav", accented + ".wav"}) {
        SCOPED_TRACE(name.size());
        const std::string output = folder + "/" + name;
        const RunResult created = cli_test::RunCli({"-q", "-o", output, input});
        EXPECT_EQ(created.exitCode, 0) << created.err;
        const RunResult replaced = cli_test::RunCli({"-q", "-y", "-o", output, input});
        EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
        EXPECT_TRUE(cli_test::ReadFile(output) == expected) << "no conversion there";
    }
    EXPECT_TRUE(TemporaryNames(folder).empty());
}

// The run stops itself as the complete file is to take its name; another file takes the
// name first. Without -y it stays and the run is refused; with -y it is asked about again
// and replaced. In the temporary folder (where renameat2 refuses to replace it) and on
// exFAT (where the program looks before its plain rename) alike.
struct AppearingCase {
    const char* name;
    bool onExfat;
    bool yes;
};

void PrintTo(const AppearingCase& c, std::ostream* os) { *os << c.name; }

class AppearingFile : public Exfat, public ::testing::WithParamInterface<AppearingCase> {
protected:
    bool NeedsExfat() const override { return GetParam().onExfat; }
};

TEST_P(AppearingFile, IsAskedAboutBeforeItIsReplaced) {
    const AppearingCase& c = GetParam();
    const Bytes expected = Reference({});
    const std::string where = c.onExfat ? folder : local.File("out");
    if (!c.onExfat) {
        ASSERT_EQ(::mkdir(where.c_str(), 0777), 0);
    }
    const std::string output = where + "/out.wav";
    std::vector<std::string> args{"--log", "-o", output, input};
    if (c.yes) args.insert(args.begin(), "-y");

    CliRun run(args, {std::string("LD_PRELOAD=") + STOPBEFORERENAME_PATH, AsanOptions()});
    ASSERT_TRUE(run.WaitUntilStopped()) << run.Finish().err;
    // The complete file waits for the name unnamed, or under a temporary name on exFAT.
    ASSERT_EQ(TemporaryNames(where).size(), c.onExfat ? 1u : 0u);
    const Bytes appeared = kit::PatternBytes(3000);
    cli_test::WriteFile(output, appeared);
    run.Resume();
    const RunResult r = run.Finish();

    if (c.yes) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(cli_test::ReadFile(output) == expected) << "not the conversion";
    } else {
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_TRUE(SaysAbout(r, output, "exists and was not touched; -y replaces it")) << r.err;
        EXPECT_TRUE(cli_test::ReadFile(output) == appeared) << "the file that appeared changed";
        EXPECT_FALSE(cli_test::HasLine(r.out, kFinishedLine));
    }
    EXPECT_TRUE(TemporaryNames(where).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AppearingFile,
                         ::testing::Values(AppearingCase{"TemporaryFolder", false, false},
                                           AppearingCase{"TemporaryFolderYes", false, true},
                                           AppearingCase{"Exfat", true, false},
                                           AppearingCase{"ExfatYes", true, true}),
                         kit::ParamName);

// Killed at moments after the name appears: nothing, or a valid WAV of the blocks so far.
class ExfatKill : public Exfat, public ::testing::WithParamInterface<Layout> {};

TEST_P(ExfatKill, LeavesNothingOrAValidWav) {
    const Layout& layout = GetParam();
    constexpr size_t kBlocks = 200;
    MakeSparseWav(input, kBlocks);
    const Bytes expected = ConversionHeader(layout.outChannels, kBlocks);
    const std::string output = folder + "/killed.wav";
    std::mt19937 rng(11);
    int caughtMidRun = 0;
    for (int i = 0; i < 6 && !HasFailure(); ++i) {
        ::unlink(output.c_str());
        std::vector<std::string> args = layout.options;
        args.insert(args.end(), {"-q", "-o", output, input});
        CliRun run(args);
        struct stat info {};
        while (::lstat(output.c_str(), &info) != 0) {
            ASSERT_FALSE(run.Ended()) << "the run ended without the name appearing";
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 30)(rng)));
        run.Kill();
        run.Finish();
        const Snapshot left = TakeSnapshot(output);
        ASSERT_NE(left.state, Snapshot::State::Absent) << "the output's name went";
        EXPECT_EQ(JudgeSnapshot(left, expected, OutputBlockBytes(layout)), "") << "run " << i;
        caughtMidRun += left.header.size() == kHeaderBytes &&
                        kit::Le32(left.header, 42) < kBlocks * OutputBlockBytes(layout);
    }
    EXPECT_GE(caughtMidRun, 1) << "never killed before the end";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ExfatKill, ::testing::ValuesIn(kLayouts), kit::ParamName);

// A run killed while its output has a temporary name (all of a replacement's run on exFAT)
// leaves that file behind; the next run that writes into the folder removes it, and removes
// neither the temporary of a run that is still alive (stopped here) nor any other file.
TEST_F(Exfat, ALaterRunRemovesTheTemporariesOfKilledRunsOnly) {
    MakeSparseWav(input, 200);
    const Bytes expected = Reference({});
    const Bytes old = kit::PatternBytes(7000);
    const std::string notes = ".notes.wav.s32conv-0badf00d";  // a name like ours, no WAV
    const Bytes notesBytes{'n', 'o', 't', 'e', 's'};
    cli_test::WriteFile(folder + "/" + notes, notesBytes);
    cli_test::WriteFile(folder + "/.keep", old);
    using Names = std::set<std::string>;
    auto temporaries = [&] {
        const std::vector<std::string> found = TemporaryNames(folder);
        return Names(found.begin(), found.end());
    };
    // Waits until the run has made its temporary and returns its name ("" if it ended).
    auto replaceUntilTemporary = [&](CliRun& run) {
        const Names before = temporaries();
        for (;;) {
            for (const std::string& found : temporaries())
                if (before.count(found) == 0) return found;
            if (run.Ended()) return std::string();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // The arguments of a run that replaces the file `name`, made anew, with -y.
    auto replacing = [&](const std::string& name) {
        cli_test::WriteFile(folder + "/" + name, old);
        return std::vector<std::string>{"-q", "-y", "-o", folder + "/" + name, input};
    };

    CliRun live(replacing("live.wav"));
    const std::string held = replaceUntilTemporary(live);
    ASSERT_FALSE(held.empty()) << live.Finish().err;
    ASSERT_TRUE(live.Pause());

    std::string killed;
    for (int i = 0; i < 3; ++i) {
        CliRun run(replacing("out.wav"));
        const std::string made = replaceUntilTemporary(run);
        ASSERT_FALSE(made.empty()) << run.Finish().err;
        // The one an earlier kill left went before this run made its own.
        EXPECT_EQ(temporaries(), (Names{notes, held, made})) << "run " << i;
        run.Kill();
        run.Finish();
        ASSERT_EQ(temporaries().count(made), 1u) << "the kill left no temporary";
        killed = made;
    }
    const RunResult later = cli_test::RunCli({"-q", "-o", folder + "/new.wav", input});
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(temporaries(), (Names{notes, held})) << "left behind: " << killed;
    EXPECT_TRUE(cli_test::ReadFile(folder + "/" + notes) == notesBytes);
    EXPECT_TRUE(cli_test::ReadFile(folder + "/.keep") == old);
    EXPECT_TRUE(cli_test::ReadFile(folder + "/out.wav") == old) << "a killed run replaced it";

    live.Resume();
    const RunResult ended = live.Finish();
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_TRUE(cli_test::ReadFile(folder + "/live.wav") == expected);
    EXPECT_EQ(temporaries(), Names{notes});
}

}  // namespace
}  // namespace faults
