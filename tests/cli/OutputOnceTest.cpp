// One run writes one output file once: a later input whose output an earlier input of the
// same run takes, under whatever spelling of the path, is refused with the earlier input's
// name, in turn and with jobs at once, with and without -y. Inputs whose names differ only
// in bytes of another encoding keep outputs of their own. An output that is another input
// of the run, before or after it, is refused before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "CliHarness.h"

namespace cli_test {
namespace {

struct OnceCase {
    const char* name;
    std::vector<std::string> options;       // before the inputs
    std::vector<std::string> inputs;        // relative to the folder the run works in
    std::map<std::string, size_t> outputs;  // each output and the input it is the conversion of
    std::map<size_t, size_t> refused;       // a later input and the earlier one it names
    const char* summary;
};

void PrintTo(const OnceCase& c, std::ostream* os) { *os << c.name; }

const OnceCase kCases[] = {
    {"OneNameInTwoFolders",
     {"-d", "out"},
     {"d/x.wav", "e/x.wav"},
     {{"out/x_32bit.wav", 0}},
     {{1, 0}},
     "1 converted, 1 refused, 0 failed"},
    {"SpellingsOfOnePath",
     {},
     {"d/x.wav", "./d//x.wav", "link/x.wav"},
     {{"d/x_32bit.wav", 0}},
     {{1, 0}, {2, 0}},
     "1 converted, 2 refused, 0 failed"},
    // "café" in Latin-1 keeps its last letter: two names, two outputs.
    {"Latin1Names",
     {},
     {"caf.wav", "caf\xE9.wav"},
     {{"caf_32bit.wav", 0}, {"caf\xE9_32bit.wav", 1}},
     {},
     "2 converted, 0 refused, 0 failed"},
    // An input refused before its output step holds no name.
    {"ARefusedInputTakesNoName",
     {"-d", "out"},
     {"broken/x.wav", "e/x.wav"},
     {{"out/x_32bit.wav", 1}},
     {},
     "1 converted, 1 refused, 0 failed"},
};

struct Mode {
    const char* name;
    std::vector<std::string> options;
};
const Mode kModes[] = {{"InTurn", {}},
                       {"InTurnYes", {"-y"}},
                       {"AtOnce", {"-j", "3"}},
                       {"AtOnceYes", {"-y", "-j", "3"}}};

class OutputOnce : public ::testing::TestWithParam<std::tuple<OnceCase, Mode>> {
protected:
    void SetUp() override {
        for (const char* folder : {"d", "e", "broken", "out"})
            ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0777), 0);
        ASSERT_EQ(::symlink("d", dir.File("link").c_str()), 0);
        uint32_t seed = 1;
        for (const char* input : {"d/x.wav", "e/x.wav", "caf.wav", "caf\xE9.wav"})
            WriteFile(dir.File(input), kit::PlainWav({.channels = 2, .rate = 48000, .bits = 24},
                                                     kit::RandomBytes(6000, seed++)));
        WriteFile(dir.File("broken/x.wav"), Bytes(100, 0));
    }

    RunResult RunHere(const std::vector<std::string>& args) {
        RunOptions options;
        options.workingDir = dir.Path();
        return RunCli(args, options);
    }

    TempDir dir;
};

TEST_P(OutputOnce, WritesEachOutputOnceForTheEarliestInput) {
    const auto& [c, mode] = GetParam();
    std::map<size_t, Bytes> conversions;  // each owner's conversion, made alone
    for (const auto& [output, owner] : c.outputs) {
        const RunResult alone = RunHere({"-q", "-o", "alone.wav", c.inputs[owner]});
        ASSERT_EQ(alone.exitCode, 0) << alone.err;
        conversions[owner] = ReadFile(dir.File("alone.wav"));
        ASSERT_EQ(::unlink(dir.File("alone.wav").c_str()), 0);
    }

    std::vector<std::string> args = mode.options;
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const RunResult r = RunHere(args);

    EXPECT_EQ(r.exitCode, c.refused.empty() && c.outputs.size() == c.inputs.size() ? 0 : 1);
    EXPECT_TRUE(HasLine(r.err, std::string("s32conv-cli: ") + c.summary)) << r.err;
    for (const auto& [later, earlier] : c.refused) {
        const std::string& input = c.inputs[later];
        const std::string output = c.options.empty()
                                       ? input.substr(0, input.size() - 4) + "_32bit.wav"
                                       : "out/x_32bit.wav";
        EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + output + ": is the output of an earlier " +
                                       "input: " + c.inputs[earlier]))
            << r.err;
    }
    for (const auto& [output, owner] : c.outputs) {
        ASSERT_TRUE(Exists(dir.File(output))) << output;
        EXPECT_EQ(Mismatch(ReadFile(dir.File(output)), conversions[owner]), "")
            << output << " is not the conversion of " << c.inputs[owner];
    }
    EXPECT_EQ(kit::DirectoryEntries(dir.File("out")).size(), c.options.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputOnce, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kModes)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// --- An output that is another input --------------------------------------------------

struct OtherInputCase {
    const char* name;
    std::vector<std::string> inputs;
    bool otherExists;       // a_32bit.wav is there (a 24-bit file) before the run
    const char* otherName;  // how the refusal names that input
    const char* summary;
};

void PrintTo(const OtherInputCase& c, std::ostream* os) { *os << c.name; }

const OtherInputCase kOtherInputCases[] = {
    {"After", {"a.wav", "a_32bit.wav"}, true, "a_32bit.wav", "1 converted, 1 refused, 0 failed"},
    {"Before", {"a_32bit.wav", "a.wav"}, true, "a_32bit.wav", "1 converted, 1 refused, 0 failed"},
    {"ThroughALink", {"a.wav", "l.wav"}, true, "l.wav", "1 converted, 1 refused, 0 failed"},
    // Not there yet: the same name in the same folder.
    {"NotThereYet",
     {"a.wav", "./a_32bit.wav"},
     false,
     "./a_32bit.wav",
     "0 converted, 1 refused, 1 failed"},
};

class OutputIsAnotherInput
    : public ::testing::TestWithParam<std::tuple<OtherInputCase, const char*>> {};

TEST_P(OutputIsAnotherInput, IsRefusedAndTheInputStaysWhateverTheOrderAndTheJobs) {
    const auto& [c, jobs] = GetParam();
    TempDir dir;
    const Bytes input =
        kit::PlainWav({.channels = 2, .rate = 48000, .bits = 24}, kit::RandomBytes(6000, 3));
    const Bytes other =
        kit::PlainWav({.channels = 2, .rate = 48000, .bits = 24}, kit::RandomBytes(6000, 4));
    WriteFile(dir.File("a.wav"), input);
    if (c.otherExists) WriteFile(dir.File("a_32bit.wav"), other);
    ASSERT_EQ(::symlink("a_32bit.wav", dir.File("l.wav").c_str()), 0);

    std::vector<std::string> args = {"-y", "-j", jobs};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    RunOptions options;
    options.workingDir = dir.Path();
    const RunResult r = RunCli(args, options);

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(HasLine(r.err, std::string("s32conv-cli: a_32bit.wav: is another input of this ") +
                                   "run; it was not touched: " + c.otherName))
        << r.err;
    EXPECT_TRUE(HasLine(r.err, std::string("s32conv-cli: ") + c.summary)) << r.err;
    if (c.otherExists)
        EXPECT_EQ(Mismatch(ReadFile(dir.File("a_32bit.wav")), other), "") << "the input changed";
    else
        EXPECT_FALSE(Exists(dir.File("a_32bit.wav"))) << "the other input's name was written";
    EXPECT_EQ(Mismatch(ReadFile(dir.File("a.wav")), input), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputIsAnotherInput,
                         ::testing::Combine(::testing::ValuesIn(kOtherInputCases),
                                            ::testing::Values("1", "2")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_Jobs" +
                                    std::get<1>(info.param);
                         });

}  // namespace
}  // namespace cli_test
