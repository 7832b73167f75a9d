// The output taken away during the run: its folder removed (rm -rf) or the file unlinked
// once it has its name. The program still writes into a file that no name leads to; it
// must say so and exit 1, never report success for a file that does not exist.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "FaultsHarness.h"

namespace faults {
namespace {

constexpr size_t kInputBlocks = 500;  // about 100 MB: still running when the name appears

struct VanishCase {
    const char* name;
    const Layout* layout;
    bool wholeFolder;  // rm -rf of the output's folder; otherwise unlink of the output
};

void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

const VanishCase kCases[] = {
    {"FolderRemoved", &kLayouts[0], true},
    {"FourChannelFolderRemoved", &kLayouts[1], true},
    {"OutputUnlinked", &kLayouts[0], false},
};

class VanishedOutput : public ::testing::TestWithParam<VanishCase> {};

TEST_P(VanishedOutput, IsAnErrorNotSuccess) {
    const VanishCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.File("long.wav");
    const std::string folder = dir.File("sub");
    const std::string output = folder + "/out.wav";
    MakeSparseWav(input, kInputBlocks);
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);

    std::vector<std::string> args = {"--log"};
    args.insert(args.end(), c.layout->options.begin(), c.layout->options.end());
    args.insert(args.end(), {"-o", output, input});
    CliRun run(args);
    struct stat info {};
    while (::lstat(output.c_str(), &info) != 0) {
        ASSERT_FALSE(run.Ended()) << "the run ended before the output had its name";
    }
    ASSERT_FALSE(run.Ended()) << "the run ended before the output could be removed";
    if (c.wholeFolder) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        ASSERT_FALSE(error) << error.message();
    } else {
        ASSERT_EQ(::unlink(output.c_str()), 0);
    }
    const RunResult r = run.Finish();

    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_FALSE(cli_test::HasLine(r.out, "ファイル書き込み終了"));
    EXPECT_TRUE(cli_test::HasLine(r.out, "出力ファイルの書き込みに失敗しました。エラー")) << r.out;
    // A write that fails because the file went is as good a reason.
    EXPECT_TRUE(SaysAbout(r, output, "was removed during the conversion") ||
                r.err.find("s32conv-cli: " + output + ": write error") != std::string::npos)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(Faults, VanishedOutput, ::testing::ValuesIn(kCases), kit::ParamName);

}  // namespace
}  // namespace faults
