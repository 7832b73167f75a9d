// Several jobs at once (-j) under a limit on open files (RLIMIT_NOFILE, as `ulimit -n` sets
// it), so low that the jobs cannot all hold their files together. An input that finds no
// descriptor free waits for another job to end and then runs: every input converts, and the
// summary says what the files on disk are. Where not even one job can hold what it needs,
// each input fails with the system's reason, and the run ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FaultsHarness.h"

namespace faults {
namespace {

constexpr int kInputs = 6;
// Each run is one more chance for the jobs to meet at another moment.
constexpr int kRuns = 30;
const char* const kFinishedLine = "ファイル書き込み終了";

struct LimitCase {
    const char* name;
    std::vector<std::string> options;
    // The standard streams and the program's signal pipe take 5; a conversion holds its
    // input and its output, with --sync also the output's folder, and a replacement the
    // file it replaces besides.
    rlim_t openFiles;
    bool existingOutputs;  // a file at each output name, which -y replaces
    // nullptr: every input converts. Else the reason each input fails with, after the
    // input's name or the output's.
    const char* reason;
    bool reasonNamesOutput;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const LimitCase kCases[] = {
    {"OneConversionAtATime", {}, 7, false, nullptr, false},
    {"Sync", {"--sync"}, 8, false, nullptr, false},
    {"Replace", {"-y"}, 9, true, nullptr, false},
    {"NoInputCanBeOpened", {}, 5, false, "cannot be opened: Too many open files", false},
    {"NoOutputCanBeCreated", {}, 6, false, "cannot create: Too many open files", true},
};

class DescriptorLimit : public ::testing::TestWithParam<LimitCase> {
protected:
    void SetUp() override {
        for (int i = 0; i < kInputs; ++i) {
            inputs.push_back(Input(dir.Path(), i) + ".wav");
            MakePatternWav(inputs.back(), 3, static_cast<uint32_t>(i + 1));
            references.push_back(Input(dir.Path(), i) + ".reference.wav");
            const RunResult r = cli_test::RunCli({"-q", "-o", references.back(), inputs.back()});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
    }

    // Input `i` in `folder`, without its extension, and its output there.
    static std::string Input(const std::string& folder, int i) {
        return folder + "/t" + std::to_string(i + 1);
    }
    static std::string Output(const std::string& folder, int i) {
        return Input(folder, i) + "_32bit.wav";
    }
    // How many outputs in `folder` are their input's whole conversion.
    int CompleteOutputs(const std::string& folder) const {
        int complete = 0;
        for (int i = 0; i < kInputs; ++i)
            if (CompareFiles(Output(folder, i), references[static_cast<size_t>(i)]).empty())
                ++complete;
        return complete;
    }

    TempDir dir;
    std::vector<std::string> inputs, references;
};

// The number the summary line gives as converted, -1 when there is no summary.
int SummaryConverted(const std::string& err) {
    const std::string head = "s32conv-cli: ";
    for (const std::string& line : cli_test::Lines(err))
        if (line.rfind(head, 0) == 0 && line.find(" converted, ") != std::string::npos)
            return std::stoi(line.substr(head.size()));
    return -1;
}

std::vector<std::string> SortedNames(const std::string& folder) {
    std::vector<std::string> names = Names(folder);
    std::sort(names.begin(), names.end());
    return names;
}

size_t Count(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (const std::string& l : cli_test::Lines(text)) n += l == line ? 1 : 0;
    return n;
}

TEST_P(DescriptorLimit, TheSummaryIsWhatTheFilesAre) {
    const LimitCase& c = GetParam();
    for (int run = 1; run <= kRuns && !HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string folder = dir.File("out" + std::to_string(run));
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        const std::vector<std::string> before = SortedNames(dir.Path());
        if (c.existingOutputs)
            for (int i = 0; i < kInputs; ++i) cli_test::WriteFile(Output(folder, i), Bytes{'o'});
        std::vector<std::string> args = {"--log"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-j", std::to_string(kInputs), "-d", folder});
        args.insert(args.end(), inputs.begin(), inputs.end());

        CliRun cli(args, {}, false, c.openFiles);
        const RunResult r = cli.Finish();
        ASSERT_FALSE(cli.killedAtDeadline) << "the jobs waited for each other for ever";
        const int complete = CompleteOutputs(folder);
        EXPECT_EQ(SortedNames(dir.Path()), before) << "a file was written beside the inputs";
        EXPECT_EQ(SummaryConverted(r.err), complete) << "the summary and the files disagree:\n"
                                                     << r.err;
        if (c.reason == nullptr) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "s32conv-cli: 6 converted, 0 refused, 0 failed\n");
            EXPECT_EQ(complete, kInputs);
            EXPECT_EQ(Count(r.out, kFinishedLine), static_cast<size_t>(kInputs)) << r.out;
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.err;
            for (int i = 0; i < kInputs; ++i) {
                const std::string& input = inputs[static_cast<size_t>(i)];
                const std::string named = c.reasonNamesOutput ? Output(folder, i) : input;
                EXPECT_TRUE(SaysAbout(r, named, c.reason)) << r.err;
            }
            EXPECT_TRUE(cli_test::HasLine(r.err, "s32conv-cli: 0 converted, 0 refused, 6 failed"))
                << r.err;
            EXPECT_EQ(Names(folder), std::vector<std::string>{}) << "something was left behind";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, DescriptorLimit, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
