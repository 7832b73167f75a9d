// Failures the system makes, made to happen: each names the file and the system's reason on
// stderr, and the log shows the window's line for it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "CliCase.h"

namespace cli_test {
namespace {

enum class Fault { ReadOnlyFolder, FullDisk, UndeletableOutput };

struct FailureCase {
    const char* name;
    Fault fault;
    std::vector<std::string> options;
    const char* reason;   // after "s32conv-cli: OUT: "
    const char* logLine;  // the window's line
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// A small tmpfs, unmounted again when the test ends.
class SmallDisk {
public:
    explicit SmallDisk(std::string path) : path_(std::move(path)) {
        ::mkdir(path_.c_str(), 0777);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }

private:
    std::string path_;
    bool mounted_ = false;
    std::string error_;
};

using SystemFailure = CliCaseWithParam<FailureCase>;

TEST_P(SystemFailure, NamesTheOutputAndTheSystemsReason) {
    const FailureCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: to mount a tmpfs, and to run the tool as another user";
    WriteInput(kit::NoiseWav({.channels = 2, .rate = 48000, .bits = 24}, 48000));
    const std::string folder = dir.File("target");
    RunOptions options;
    std::optional<SmallDisk> disk;
    switch (c.fault) {
    case Fault::ReadOnlyFolder:
        ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
        options.unprivileged = true;
        break;
    case Fault::FullDisk:
        disk.emplace(folder);
        if (!disk->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk->Error();
        break;
    case Fault::UndeletableOutput:
        // Anyone may create files in a sticky folder, but not remove another user's.
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
        WriteFile(folder + "/out.wav", Bytes{'k', 'e', 'e', 'p'});
        options.unprivileged = true;
        break;
    }
    const std::string output = folder + "/out.wav";
    const std::vector<std::string> before = kit::DirectoryEntries(folder);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", output, input});

    options.log = true;
    const RunResult r = RunCli(args, options);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string expected = "s32conv-cli: " + output + ": " + c.reason;
    EXPECT_TRUE(HasLine(r.err, expected)) << "expected: " << expected << "\nstderr:\n" << r.err;
    EXPECT_TRUE(HasLine(r.out, c.logLine)) << r.out;
    EXPECT_FALSE(HasLine(r.out, "ファイル書き込み終了")) << r.out;
    if (c.fault == Fault::UndeletableOutput) {
        // The file could not give up its name to the new one, whose header was complete:
        // no block is converted, nothing is left behind.
        EXPECT_EQ(r.out.find("read_size0="), std::string::npos) << r.out;
        EXPECT_EQ(kit::DirectoryEntries(folder), before);
        EXPECT_TRUE(ReadFile(output) == (Bytes{'k', 'e', 'e', 'p'}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SystemFailure,
    ::testing::Values(FailureCase{"ReadOnlyFolder",
                                  Fault::ReadOnlyFolder,
                                  {},
                                  "cannot create: Permission denied",
                                  "出力ファイルのオープンに失敗しました。エラー"},
                      FailureCase{"FullDisk",
                                  Fault::FullDisk,
                                  {},
                                  "write error: No space left on device",
                                  "出力ファイルの書き込みに失敗しました。エラー"},
                      FailureCase{"FullDiskFourChannel",
                                  Fault::FullDisk,
                                  {"-4"},
                                  "write error: No space left on device",
                                  "出力ファイルの書き込みに失敗しました。エラー"},
                      FailureCase{"UndeletableOutput",
                                  Fault::UndeletableOutput,
                                  {"-y"},
                                  "cannot replace: Operation not permitted",
                                  "出力ファイルのオープンに失敗しました。エラー"},
                      FailureCase{"UndeletableOutputFourChannel",
                                  Fault::UndeletableOutput,
                                  {"-y", "-4"},
                                  "cannot replace: Operation not permitted",
                                  "出力ファイルのオープンに失敗しました。エラー"}),
    kit::ParamName);

}  // namespace
}  // namespace cli_test
