// Writing over an existing output: -y replaces it only as the new file, its header complete,
// takes its name, with the old file's permission bits and owner; a run that fails before
// leaves it as it was. Every name the folder takes works, the longest ones too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "CliHarness.h"

namespace cli_test {
namespace {

const char* const kFinishedLine = "ファイル書き込み終了";

// The names in `folder` that are temporary files of a conversion.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".s32conv-") != std::string::npos) names.push_back(name);
    }
    return names;
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

class ExistingOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(input, kit::NoiseWav({.channels = 2, .rate = 44100, .bits = 16}, 44100));
    }

    // Writes "old" contents at `output`, different from any conversion.
    void WriteOld(const std::string& output) {
        WriteFile(output, kit::PatternBytes(5000));
        old = ReadFile(output);
    }

    TempDir dir;
    std::string input = dir.File("in.wav");
    Bytes old;
};

// A name of 238 bytes or more once made a temporary name past the folder's 255; -y had
// deleted the existing file by then.
class LegalName : public ExistingOutputTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LegalName, IsWrittenAndReplacedWithTheSameLog) {
    const std::string output = dir.File(std::string(GetParam() - 4, 'n') + ".wav");
    const RunResult created = RunCli({"-o", output, input}, {.log = true});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_TRUE(HasLine(created.out, kFinishedLine)) << created.out;
    const Bytes conversion = ReadFile(output);
    ExpectOutputHeader(conversion, 2, 44100);

    WriteOld(output);
    const RunResult replaced = RunCli({"-y", "-o", output, input}, {.log = true});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_TRUE(ReadFile(output) == conversion) << "not replaced by the conversion";
    EXPECT_EQ(replaced.out, created.out) << "replacing shows another log than creating";
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(NameBytes, LegalName, ::testing::Values(7u, 237u, 238u, 241u, 255u),
                         [](const auto& info) { return std::to_string(info.param); });

// Nothing of the new file can be written: the old one stays, as it was.
TEST_F(ExistingOutputTest, StaysAsItWasWhenTheRunFailsBeforeTheNewFileHasItsName) {
    const std::string output = dir.File("out.wav");
    WriteOld(output);
    RunOptions options;
    options.fileSizeLimit = 20;  // less than the header
    options.ignoreSigxfsz = true;
    options.log = true;
    const RunResult r = RunCli({"-y", "-o", output, input}, options);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(HasLine(r.out, kFinishedLine));
    ASSERT_TRUE(Exists(output)) << "deleted before the new file could stand";
    EXPECT_TRUE(ReadFile(output) == old) << "the existing output changed";
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

// A private file stays private, and its owner's; a new file follows the umask.
TEST_F(ExistingOutputTest, AReplacedFileKeepsItsModeAndOwner) {
    const std::string output = dir.File("out.wav");
    WriteOld(output);
    ASSERT_EQ(::chmod(output.c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    constexpr uid_t kOther = 65534;
    if (root) {
        ASSERT_EQ(::chown(output.c_str(), kOther, kOther), 0);
    }
    const mode_t before = ::umask(022);
    const RunResult replaced = RunCli({"-q", "-y", "-o", output, input});
    const RunResult created = RunCli({"-q", "-o", dir.File("new.wav"), input});
    ::umask(before);

    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    ASSERT_EQ(created.exitCode, 0) << created.err;
    ExpectOutputHeader(ReadFile(output), 2, 44100);
    const struct stat info = StatOf(output);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(StatOf(dir.File("new.wav")).st_mode & 07777, 0644u);
    if (!root) GTEST_SKIP() << "the owner passes over only where the process may give it: root";
    EXPECT_EQ(info.st_uid, kOther);
    EXPECT_EQ(info.st_gid, kOther);
}

}  // namespace
}  // namespace cli_test
