// The command line's output names: a default that says which conversion the output holds,
// -o FILE exactly as given, the names of standard output, and no WAV data on a terminal.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CliHarness.h"

namespace cli_test {
namespace {

const char* const kFinishedLine = "ファイル書き込み終了";

class CliNames : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(input, kit::NoiseWav({.channels = 2, .rate = 44100, .bits = 16}, 44100));
    }
    // The conversion of `input` with `options` under a name given with -o.
    Bytes Reference(const std::vector<std::string>& options) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-q", "-o", dir.File("reference.wav"), input});
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadFile(dir.File("reference.wav"));
    }

    TempDir dir;
    std::string input = dir.File("take.wav");
};

// Both conversions of one input into one folder: two names, neither run refused.
TEST_F(CliNames, TheDefaultSaysWhichConversionTheOutputHolds) {
    ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0777), 0);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"-4"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-q", input});
        EXPECT_EQ(RunCli(args).exitCode, 0);
        args.insert(args.end() - 1, {"-d", dir.File("out")});
        EXPECT_EQ(RunCli(args).exitCode, 0);
    }
    for (const std::string& folder : {dir.Path(), dir.File("out")}) {
        ExpectOutputHeader(ReadFile(folder + "/take_32bit.wav"), 2, 44100);
        ExpectOutputHeader(ReadFile(folder + "/take_32bit_4ch.wav"), 4, 44100);
    }
}

// -d makes its folder and the missing ones above it, with the umask's mode, before the
// first output; a name that is no folder is a usage error, and nothing is written.
TEST_F(CliNames, OutputFolderIsMadeWhenMissing) {
    const mode_t saved = ::umask(027);  // the tool inherits it
    const RunResult made = RunCli({"-q", "-d", dir.File("new/sub"), input});
    ::umask(saved);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    for (const char* folder : {"new", "new/sub"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.File(folder).c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0750u) << folder;
    }
    ExpectOutputHeader(ReadFile(dir.File("new/sub/take_32bit.wav")), 2, 44100);

    // A file, and symbolic links to nothing and to a file, on the way or at the end.
    WriteFile(dir.File("file"), Bytes{1, 2, 3});
    ASSERT_EQ(::symlink("nowhere", dir.File("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("file", dir.File("to-file").c_str()), 0);
    const struct {
        const char* given;
        const char* notAFolder;
    } cases[] = {{"file", "file"},
                 {"file/sub", "file"},
                 {"dangling", "dangling"},
                 {"dangling/sub", "dangling"},
                 {"to-file/sub", "to-file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const RunResult r = RunCli({"-d", dir.File(c.given), input}, {.log = true});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.err, "s32conv-cli: -d takes a folder, and " + dir.File(c.notAFolder) +
                             " is not one\nTry 's32conv-cli --help'.\n");
        EXPECT_EQ(r.out, "") << "the input was read";
    }
    EXPECT_EQ(ReadFile(dir.File("file")), (Bytes{1, 2, 3}));
    EXPECT_FALSE(Exists(dir.File("nowhere"))) << "a folder was made where the link points";
}

// A folder that cannot be made is named with mkdir's own reason: a read-only file system
// (a tmpfs mounted read-only), a folder this user may not write. Nothing is read.
TEST_F(CliNames, OutputFolderThatCannotBeMadeSaysWhy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: to mount a tmpfs, and to run the tool as another user";
    const std::string readOnly = dir.File("ro");
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0777), 0);
    if (::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "mode=0777") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{readOnly};
    const std::string closed = dir.File("closed");
    ASSERT_EQ(::mkdir(closed.c_str(), 0555), 0);

    const struct {
        std::string parent;
        bool unprivileged;
        const char* reason;
    } cases[] = {{readOnly, false, "Read-only file system"}, {closed, true, "Permission denied"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        RunOptions options;
        options.unprivileged = c.unprivileged;
        options.log = true;
        const std::string wanted = c.parent + "/new/sub";
        const RunResult r = RunCli({"-d", wanted, input}, options);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, "s32conv-cli: " + wanted + ": cannot create the folder " + c.parent +
                             "/new: " + c.reason + "\n");
        EXPECT_EQ(r.out, "") << "the input was read";
        EXPECT_TRUE(kit::DirectoryEntries(c.parent).empty());
    }
}

TEST_F(CliNames, OutputNamesExactlyTheFileGiven) {
    const Bytes expected = Reference({});
    for (const char* name : {"x", "x.", "x.WAV.part"}) {
        SCOPED_TRACE(name);
        const RunResult r = RunCli({"-o", dir.File(name), input}, {.log = true});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(HasLine(r.out, dir.File(name))) << "(2) logs another name:\n" << r.out;
        EXPECT_TRUE(ReadFile(dir.File(name)) == expected);
    }
    EXPECT_FALSE(Exists(dir.File("x.wav"))) << "an extension was added";
}

// Every name of standard output gives the stream, into a pipe or a file.
class StandardOutputName : public CliNames, public ::testing::WithParamInterface<const char*> {};

TEST_P(StandardOutputName, WritesTheStreamIntoAPipeOrAFile) {
    const Bytes expected = Reference({"-4"});
    const RunResult piped = RunCli({"-4", "-o", GetParam(), input}, {.log = true});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(Mismatch(Bytes(piped.out.begin(), piped.out.end()), expected), "");
    EXPECT_TRUE(HasLine(piped.err, kFinishedLine)) << piped.err;

    RunOptions toFile;
    toFile.stdoutFile = dir.File("redirected.wav");
    const RunResult redirected = RunCli({"-4", "-o", GetParam(), input}, toFile);
    EXPECT_EQ(redirected.exitCode, 0) << redirected.err;
    EXPECT_EQ(Mismatch(ReadFile(toFile.stdoutFile), expected), "");
}

// A terminal gets the reason, not binary data, and nothing is read.
TEST_P(StandardOutputName, IsRefusedOnATerminal) {
    int status = 0;
    const std::string screen = RunOnTerminal({"--log", "-o", GetParam(), input}, status);
    ASSERT_TRUE(WIFEXITED(status)) << screen;
    EXPECT_EQ(WEXITSTATUS(status), 1) << screen;
    EXPECT_NE(screen.find("s32conv-cli: standard output: will not write a WAV file to a "
                          "terminal; redirect it or use -o FILE"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("RIFF"), std::string::npos)
        << "the input was read, or WAV data reached it";
}

INSTANTIATE_TEST_SUITE_P(Names, StandardOutputName,
                         ::testing::Values("-", "/dev/stdout", "/dev/fd/1"),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace cli_test
