// What a run prints, and where: standard output carries nothing but the WAV of -o - unless
// --log asks for the window's log, which is then what it always was (on standard error with
// -o -); -n prints its header; standard error gets the reasons, the warnings and, for several
// inputs, the summary with every count there is; -q keeps only the reasons.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "CliHarness.h"

namespace cli_test {
namespace {

const kit::Format kStereo16{.channels = 2, .rate = 44100, .bits = 16};

// The log of kit::NoiseWav(kStereo16, 4410) up to the end of step (1), line for line.
const char* const kHeaderLog =
    "RIFF\n17676\nWAVE\n+sub chanck 1\nfmt \n16\n freq=44100\n channel=2\n navg=176400\n"
    " nblock=4\n nbit=16\n+sub chanck 2\ndata\n17640\n"
    "データサイズは、16ビットです。 \nblockサイズは、4ビットです。 \nチャンネル数は、2ビットです。 "
    "\n";
// ... and of its conversion: the header read again, the block, the end.
const char* const kConversionLog =
    "RIFF\n17676\nWAVE\n+sub chanck 1\nfmt \n16\n freq=44100\n channel=2\n navg=176400\n"
    " nblock=4\n nbit=16\n+sub chanck 2\ndata\n17640\nread_size0= 131072\nファイル書き込み終了\n";

class Printed : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(input, kit::NoiseWav(kStereo16, 4410));
        ASSERT_EQ(RunCli({"-q", "-o", reference, input}).exitCode, 0);
    }
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    const std::string reference = dir.File("reference.wav");
};

TEST_F(Printed, OneInputByTheOptions) {
    const std::string wav = [&] {
        const Bytes bytes = ReadFile(reference);
        return std::string(bytes.begin(), bytes.end());
    }();
    // The log as the window writes it: the output step names a file, not standard output.
    const std::string fileLog = kHeaderLog + output + "\n" + kConversionLog;
    const std::string streamLog = std::string(kHeaderLog) + kConversionLog;
    struct Case {
        const char* name;
        std::vector<std::string> options;  // before the input
        std::string out, err;
        bool writesFile;
    };
    const Case cases[] = {
        // A conversion that succeeds says nothing.
        {"a file", {"-o", output}, "", "", true},
        {"a file, --log", {"--log", "-o", output}, fileLog, "", true},
        {"a file, -q --log", {"-q", "--log", "-o", output}, fileLog, "", true},
        // The WAV is the only thing on standard output; the log goes to standard error.
        {"standard output", {"-o", "-"}, wav, "", false},
        {"standard output, --log", {"--log", "-o", "-"}, wav, streamLog, false},
        {"standard output, -q", {"-q", "-o", "-"}, wav, "", false},
        // -n prints what it finds, its log, without --log.
        {"-n", {"-n"}, kHeaderLog, "", false},
        {"-n --log", {"-n", "--log"}, kHeaderLog, "", false},
        {"-n -q", {"-n", "-q"}, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(output.c_str());
        std::vector<std::string> args = c.options;
        args.push_back(input);
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.out == c.out) << "stdout: " << r.out.size() << " bytes\n"
                                    << (c.out == wav ? r.out.substr(0, 200) : r.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(Exists(output), c.writesFile);
        if (c.writesFile) {
            EXPECT_TRUE(ReadFile(output) == ReadFile(reference));
        }
    }
}

// A batch: an input that converts, one that converts what it holds with a warning, one
// refused, one missing.
class PrintedBatch : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir.File("a.wav"), kit::NoiseWav(kStereo16, 4410));
        // The data chunk claims 4410 frames, the file holds 1000.
        const Bytes whole = kit::NoiseWav(kStereo16, 4410, 2);
        WriteFile(dir.File("short.wav"), Bytes(whole.begin(), whole.begin() + 44 + 4000));
        // Neither the reader nor the decoder takes it.
        const std::string text = "not a WAV file";
        WriteFile(dir.File("junk.wav"), Bytes(text.begin(), text.end()));
        for (const char* name : {"a.wav", "short.wav", "junk.wav", "missing.wav"})
            inputs.push_back(dir.File(name));
    }
    RunResult Batch(std::vector<std::string> options) const {
        options.insert(options.end(), {"-y", "-d", out});
        options.insert(options.end(), inputs.begin(), inputs.end());
        return RunCli(options);
    }
    std::string Said(const std::string& line) const { return "s32conv-cli: " + line + "\n"; }
    std::string Warning() const {
        return Said(dir.File("short.wav") +
                    ": warning: the data chunk claims 0.10 seconds, the file holds 0.02 "
                    "seconds; 0.02 seconds converted");
    }
    std::string Reasons() const {
        return Said(dir.File("junk.wav") + ": no data chunk found") +
               Said(dir.File("missing.wav") + ": cannot be opened: No such file or directory");
    }

    TempDir dir;
    const std::string out = dir.File("out");
    std::vector<std::string> inputs;
};

TEST_F(PrintedBatch, StandardErrorHasTheReasonsTheWarningsAndTheSummary) {
    const std::string summary = Said("2 converted, 1 refused, 1 failed");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string err;
    };
    const Case cases[] = {
        {"in turn", {}, Warning() + Reasons() + summary},
        // Each job's lines come whole, in input order.
        {"at once", {"-j", "3"}, Warning() + Reasons() + summary},
        {"-q", {"-q"}, Reasons()},
        {"-q at once", {"-q", "-j", "3"}, Reasons()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Batch(c.options);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(Exists(out + "/a_32bit.wav"));
        EXPECT_TRUE(Exists(out + "/short_32bit.wav"));
    }

    // --log adds the logs, each under its header, and nothing to standard error.
    const RunResult logged = Batch({"--log"});
    EXPECT_EQ(logged.err, Warning() + Reasons() + summary);
    EXPECT_EQ(logged.out.find("==> " + dir.File("a.wav") + " <==\n" + kHeaderLog), 0u)
        << logged.out;
    for (const std::string& input : inputs)
        EXPECT_TRUE(HasLine(logged.out, "==> " + input + " <==")) << input;
}

// The summary has every count there is: inputs converted, refused, failed and up to date
// (--update), and the other files of a folder INPUT. --log changes no conversion: an output
// made without it is up to date with it.
TEST_F(PrintedBatch, TheSummaryCountsEveryWayAnInputEnded) {
    ASSERT_EQ(::mkdir(dir.File("album").c_str(), 0777), 0);
    WriteFile(dir.File("album/track.wav"), kit::NoiseWav(kStereo16, 4410, 3));
    WriteFile(dir.File("album/cover.jpg"), Bytes(10, 'j'));
    std::vector<std::string> args = {"--update",
                                     "-d",
                                     out,
                                     dir.File("a.wav"),
                                     dir.File("junk.wav"),
                                     dir.File("missing.wav"),
                                     dir.File("album")};
    RunResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Reasons() + Said("2 converted, 1 refused, 1 failed, 1 other file skipped"));

    // A new input beside them, and --log.
    args.insert(args.begin() + 4, dir.File("short.wav"));
    args.insert(args.begin(), "--log");
    r = RunCli(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, Warning() + Reasons() +
                         Said("1 converted, 1 refused, 1 failed, 2 up to date, "
                              "1 other file skipped"));
    EXPECT_TRUE(HasLine(r.out, "==> " + dir.File("a.wav") + " <==")) << r.out;
}

}  // namespace
}  // namespace cli_test
