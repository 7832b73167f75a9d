// The output name made from the input's: the last four bytes of the file name give way to
// "_32bit.wav" ("_32bit_4ch.wav" with -4), and the cut never reaches into the folder part
// of the path, so the output lands next to the input even when the file name is four bytes
// or shorter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "FaultsHarness.h"

namespace faults {
namespace {

struct DefaultNameCase {
    const char* name;
    std::vector<std::string> options;
    const char* input;     // in the folder "sub"
    const char* expected;  // the output, in "sub" too
};

void PrintTo(const DefaultNameCase& c, std::ostream* os) { *os << c.name; }

const DefaultNameCase kCases[] = {
    {"ThreeBytes", {}, "x.w", "_32bit.wav"},
    {"FourChannelThreeBytes", {"-4"}, "x.w", "_32bit_4ch.wav"},
    {"FourBytes", {}, ".wav", "_32bit.wav"},
    {"Longer", {}, "take.wav", "take_32bit.wav"},
    {"FourChannelLonger", {"-4"}, "take.wav", "take_32bit_4ch.wav"},
};

class DefaultName : public ::testing::TestWithParam<DefaultNameCase> {};

TEST_P(DefaultName, StaysInTheInputsFolder) {
    const DefaultNameCase& c = GetParam();
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0777), 0);
    const std::string input = dir.File("sub/") + c.input;
    cli_test::WriteFile(input, kit::PlainWav({.channels = 2, .rate = 48000, .bits = 24},
                                             kit::RandomBytes(60000, 5)));

    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", input});
    const RunResult r = cli_test::RunCli(args);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"sub"}) << "written next to sub/";
    std::vector<std::string> inSub = Names(dir.File("sub"));
    std::sort(inSub.begin(), inSub.end());
    std::vector<std::string> expected{c.input, c.expected};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inSub, expected);
    kit::ExpectOutputHeader(cli_test::ReadFile(dir.File("sub/") + c.expected),
                            c.options.empty() ? 2 : 4, 48000);
}

INSTANTIATE_TEST_SUITE_P(Names, DefaultName, ::testing::ValuesIn(kCases), kit::ParamName);

}  // namespace
}  // namespace faults
