// Several inputs in one run: each converted as if the window had just been started, its log
// whole under a "==> INPUT <==" header (with --log), a summary on stderr; -j runs them at once with
// the same files and the same output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "CliHarness.h"

namespace cli_test {
namespace {

// Not recursive: remove throws on a subfolder that still has something in it, so the folder may
// hold only files or empty folders.
void Empty(const std::string& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e);
}

// The first input takes the longest by far, so that with -j the later ones end first.
class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(outDir.c_str(), 0777), 0);
        WriteFile(dir.File("long.wav"),
                  kit::NoiseWav({.channels = 2, .rate = 96000, .bits = 24}, 20 * 96000));
        MakeNoise({Maker::Ffmpeg, 16, 2, 44100, 0.3}, dir.File("b.wav"));
        // Decoded: its 8-bit samples are no width that the header reader takes.
        WriteFile(dir.File("eight.wav"),
                  kit::NoiseWav({.channels = 2, .rate = 8000, .bits = 8}, 2400));
        // Refused by (3b): a fmt chunk and no data chunk.
        WriteFile(dir.File("nodata.wav"),
                  kit::ByteWriter{}
                      .Id("RIFF")
                      .U32(4 + 24 + 12)
                      .Id("WAVE")
                      .Chunk("fmt ", kit::FmtPayload({.channels = 2, .rate = 8000, .bits = 16}))
                      .Chunk("JUNK", Bytes(4, 0))
                      .bytes);
        WriteFile(dir.File("mono.wav"),
                  kit::NoiseWav({.channels = 1, .rate = 22050, .bits = 16}, 6615));
        MakeNoise({Maker::Ffmpeg, 24, 2, 96000, 0.3}, dir.File("c.wav"));
        inputs = {dir.File("long.wav"),    dir.File("b.wav"),    dir.File("eight.wav"),
                  dir.File("missing.wav"), dir.File("mono.wav"), dir.File("nodata.wav"),
                  dir.File("c.wav")};
    }

    RunResult RunBatch(const std::vector<std::string>& options, const RunOptions& run = {}) {
        Empty(outDir);
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-d", outDir});
        args.insert(args.end(), inputs.begin(), inputs.end());
        return RunCli(args, run);
    }

    std::map<std::string, Bytes> Outputs() {
        std::map<std::string, Bytes> files;
        for (const std::string& name : kit::DirectoryEntries(outDir))
            files[name] = ReadFile(outDir + "/" + name);
        return files;
    }

    TempDir dir;
    std::string outDir = dir.File("out");
    std::vector<std::string> inputs;
};

TEST_F(Batch, ConvertsEachAsIfAloneAndSumsUp) {
    // Each input alone, into the same folder.
    std::string expectedOut;
    std::map<std::string, Bytes> alone;
    for (const std::string& input : inputs) {
        Empty(outDir);
        const RunResult r = RunCli({"-d", outDir, input}, {.log = true});
        expectedOut += "==> " + input + " <==\n" + r.out;
        for (auto& [name, bytes] : Outputs()) alone[name] = bytes;
    }
    ASSERT_EQ(alone.size(), 5u);

    const RunResult r = RunBatch({}, {.log = true});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, expectedOut);
    const auto errLines = Lines(r.err);
    ASSERT_FALSE(errLines.empty());
    EXPECT_EQ(errLines.back(), "s32conv-cli: 5 converted, 1 refused, 1 failed") << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + dir.File("nodata.wav") + ": no data chunk found"))
        << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + dir.File("missing.wav") +
                                   ": cannot be opened: No such file or directory"))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3)
        << "a pipe gets no start-up warning:\n"
        << r.err;
    const auto outputs = Outputs();
    EXPECT_EQ(outputs.size(), alone.size());
    for (const auto& [name, bytes] : alone) {
        ASSERT_TRUE(outputs.count(name)) << name;
        EXPECT_EQ(Mismatch(outputs.at(name), bytes), "") << name;
    }
    EXPECT_EQ(kit::DirectoryEntries(dir.Path()).size(), 7u)
        << "something was written beside the inputs";
}

TEST_F(Batch, JobsAtOnceGiveTheFilesAndTheOutputOfJobsInTurn) {
    const RunResult inTurn = RunBatch({"-j", "1"}, {.log = true});
    const auto filesInTurn = Outputs();
    const RunResult atOnce = RunBatch({"-j", "4"}, {.log = true});
    EXPECT_EQ(atOnce.exitCode, inTurn.exitCode);
    EXPECT_EQ(atOnce.out, inTurn.out);
    EXPECT_EQ(atOnce.err, inTurn.err);
    const auto filesAtOnce = Outputs();
    ASSERT_EQ(filesAtOnce.size(), filesInTurn.size());
    for (const auto& [name, bytes] : filesInTurn)
        EXPECT_EQ(Mismatch(filesAtOnce.at(name), bytes), "") << name;
}

TEST_F(Batch, QuietPrintsOnlyTheReasons) {
    const RunResult r = RunBatch({"-q", "-j", "3"});
    // -q drops the summary but leaves the exit code as it was.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err).size(), 2u) << r.err;  // the refused input and the missing one
}

}  // namespace
}  // namespace cli_test
