// The progress line on a terminal (a pseudo-terminal here): it is drawn with the times and
// the speed, it is cleared before any other line, so that the screen shows exactly the lines
// a pipe gets (and the start-up warning), and a pipe gets none of it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <regex>

#include "CliCase.h"
#include "cli/JobProgress.h"
#include "cli/ProgressMeter.h"

namespace cli_test {
namespace {

const kit::Format kStereo24{.channels = 2, .rate = 48000, .bits = 24};

// What a terminal shows for `bytes`: carriage returns go back to the start of the line,
// line feeds go down a line, every character takes the cell under the cursor. Trailing
// blanks and empty lines at the end are dropped.
std::vector<std::string> Screen(const std::string& bytes) {
    std::vector<std::vector<std::string>> rows(1);
    size_t row = 0, column = 0;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead == '\r') {
            column = 0;
            ++i;
            continue;
        }
        if (lead == '\n') {
            if (++row == rows.size()) rows.emplace_back();
            ++i;
            continue;
        }
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::vector<std::string>& cells = rows[row];
        if (cells.size() <= column) cells.resize(column + 1, " ");
        cells[column++] = bytes.substr(i, length);
        i += length;
    }
    std::vector<std::string> lines;
    for (const auto& cells : rows) {
        std::string line;
        for (const auto& cell : cells) line += cell;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

using ProgressBar = CliCaseTest;

TEST_F(ProgressBar, NeverSharesALineWithTheLog) {
    WriteInput(kit::NoiseWav(kStereo24, 4 * 48000));  // six blocks
    const RunResult piped = RunCli({"-o", dir.File("piped.wav"), input}, {.log = true});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;

    int status = 0;
    const std::string bytes =
        RunOnTerminal({"--log", "-o", dir.File("terminal.wav"), input}, status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bytes;
    EXPECT_NE(bytes.find("] 100%"), std::string::npos) << "no bar drawn:\n" << bytes;
    EXPECT_NE(bytes.find("[########"), std::string::npos) << "no bar drawn:\n" << bytes;

    // The start-up warning comes first (a terminal's only), then the log, each line as a
    // pipe gets it (with the terminal's path line for the output's name, and no trailing
    // blanks, which a screen does not show).
    EXPECT_EQ(piped.err, "");
    std::vector<std::string> expected = {
        "s32conv-cli: ご注意: このプログラムは動作の保障はありません。"
        "データ損失など、使用者の責任でお使いください。"};
    for (std::string line : Lines(piped.out)) {
        if (line == dir.File("piped.wav")) line = dir.File("terminal.wav");
        expected.push_back(line);
    }
    for (std::string& line : expected)
        while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(Screen(bytes), expected) << bytes;
}

// Each state of the line that the terminal was sent, between carriage returns.
std::vector<std::string> Drawn(const std::string& bytes) {
    std::vector<std::string> drawn;
    std::string piece;
    for (const char c : bytes + "\r") {
        if (c != '\r' && c != '\n') {
            piece += c;
            continue;
        }
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
        if (!piece.empty()) drawn.push_back(piece);
        piece.clear();
    }
    return drawn;
}

bool AnyMatches(const std::vector<std::string>& lines, const std::string& pattern) {
    const std::regex re(pattern);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return std::regex_match(line, re); });
}

struct LineCase {
    const char* name;
    std::vector<std::string> options;  // before the inputs
    int inputs;
    std::vector<std::string> drawn;  // patterns of lines that must have been drawn
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ProgressLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLine, ShowsTimesAndSpeedOnATerminalOnly) {
    const LineCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-y", "-d", dir.Path()});
    for (int i = 0; i < c.inputs; ++i) {
        const std::string input = dir.File("in" + std::to_string(i) + ".wav");
        WriteFile(input, kit::NoiseWav(kStereo24, 4 * 48000));  // six blocks
        args.push_back(input);
    }
    int status = 0;
    const std::vector<std::string> drawn = Drawn(RunOnTerminal(args, status));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const std::string& pattern : c.drawn) EXPECT_TRUE(AnyMatches(drawn, pattern)) << pattern;
    if (c.drawn.empty()) {
        EXPECT_FALSE(AnyMatches(drawn, R"(.*\[[# ]*\] +\d+%.*)"));
    }

    const RunResult piped = RunCli(args);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err.find_first_of("\r%"), std::string::npos) << piped.err;
}

// At the end: all of it, nothing left, and the speed, which the test cannot know.
const char* const kDone =
    R"(\[#{16}\] 100% 00:04 of 00:04 elapsed \d\d:\d\d left 00:00 \d+(\.\d)?x)";
// A batch of two inputs of 1.15 MB each: the whole batch's line, while the first input
// runs, once it has ended, and at the end.
const char* const kFirstRuns =
    R"(0/2 files \[#* *\] +\d+% [0-9.]+ [kM]?B of 2\.30 MB elapsed \d\d:\d\d.*)";
const char* const kFirstEnded =
    R"(1/2 files \[#{8} {8}\]  50% 1\.15 MB of 2\.30 MB elapsed \d\d:\d\d left \d\d:\d\d \d+(\.\d)?x)";
const char* const kBatchDone =
    R"(2/2 files \[#{16}\] 100% 2\.30 MB of 2\.30 MB elapsed \d\d:\d\d left 00:00 \d+(\.\d)?x)";

INSTANTIATE_TEST_SUITE_P(
    Runs, ProgressLine,
    ::testing::Values(LineCase{"OneInput", {}, 1, {kDone}},
                      LineCase{"BatchInTurn", {}, 2, {kFirstRuns, kFirstEnded, kBatchDone}},
                      // Jobs at once: the main thread draws the line as the jobs tally it.
                      LineCase{"BatchAtOnce", {"-j", "2"}, 2, {kBatchDone}},
                      LineCase{"QuietBatch", {"-q"}, 2, {}}),
    kit::ParamName);

// The line's arithmetic: what is left goes at the speed so far.
TEST(ProgressLineText, SaysTheTimesAndTheSpeed) {
    EXPECT_EQ(ProgressMeter::Line({50, 90, 180}, 10),
              "[########        ]  50% 01:30 of 03:00 elapsed 00:10 left 00:10 9.0x");
    EXPECT_EQ(ProgressMeter::Line({25, 1800, 7200}, 60),
              "[####            ]  25% 30:00 of 120:00 elapsed 01:00 left 03:00 30x");
    // Before the first block, and from a stream of unknown length.
    EXPECT_EQ(ProgressMeter::Line({0, 0, 240}, 0),
              "[                ]   0% 00:00 of 04:00 elapsed 00:00");
    EXPECT_EQ(ProgressMeter::Line({37, 5, 0}, 2),
              "[#####           ]  37% 00:05 elapsed 00:02 2.5x");
}

// A batch's line: the inputs ended of all, the bytes done of the total, the rest at the pace
// of the bytes so far, and the speed of all the conversions together.
TEST(ProgressLineText, SaysWhereTheWholeBatchIs) {
    // A quarter in a minute: three minutes to go.
    EXPECT_EQ(ProgressMeter::JobLine({3, 40, 1.2e9, 4.8e9, 1800}, 60),
              "3/40 files [####            ]  25% 1.20 GB of 4.80 GB elapsed 01:00 left 03:00 30x");
    EXPECT_EQ(ProgressMeter::JobLine({0, 2, 0, 2304088, 0}, 0),
              "0/2 files [                ]   0% 0 B of 2.30 MB elapsed 00:00");
    EXPECT_EQ(ProgressMeter::JobLine({2, 2, 2304088, 2304088, 8}, 2),
              "2/2 files [################] 100% 2.30 MB of 2.30 MB elapsed 00:02 left 00:00 4.0x");
    // Three digits, rounded as printed; the percentage never rounds up to 100.
    EXPECT_EQ(ProgressMeter::JobLine({1, 3, 999.4, 999600, 1}, 1),
              "1/3 files [                ]   0% 999 B of 1.00 MB elapsed 00:01 left 16:39 1.0x");
    EXPECT_EQ(ProgressMeter::JobLine({4, 5, 34.56e6, 34.6e6, 200}, 10),
              "4/5 files [############### ]  99% 34.6 MB of 34.6 MB elapsed 00:10 left 00:00 20x");
    // Every input refused: nothing was left to convert.
    EXPECT_EQ(ProgressMeter::JobLine({2, 2, 0, 0, 0}, 0),
              "2/2 files [################] 100% 0 B of 0 B elapsed 00:00");
}

// The tally behind it: each input weighs its file, by the share of its conversion that
// ran; one that ends keeps the share it converted, and the rest leaves the total.
TEST(ProgressLineText, TheBatchWeighsEachInputByItsFile) {
    JobProgress job({1000, 3000, 2000, 0});
    auto expect = [&](size_t ended, double done, double total, double seconds) {
        const JobFacts facts = job.Facts();
        EXPECT_EQ(facts.inputs, 4u);
        EXPECT_EQ(facts.inputsEnded, ended);
        EXPECT_DOUBLE_EQ(facts.doneBytes, done);
        EXPECT_DOUBLE_EQ(facts.totalBytes, total);
        EXPECT_DOUBLE_EQ(facts.seconds, seconds);
    };
    expect(0, 0, 6000, 0);
    job.Update(0, {50, 5, 10});  // half of the first, by its time
    expect(0, 500, 6000, 5);
    job.End(1);  // refused: none of its bytes is work
    expect(1, 500, 3000, 5);
    job.Update(0, {100, 10, 10});
    job.End(0);
    expect(2, 1000, 3000, 10);
    // A file of no known size (a pipe) weighs the samples it plans to read.
    job.Update(3, {10, 1, 10, 400});
    expect(2, 1040, 3400, 11);
    // A failure after a quarter keeps its quarter.
    job.Update(2, {25, 3, 12});
    job.End(2);
    expect(3, 1540, 1900, 14);
    // A stream of no known length goes by the percentage.
    job.Update(3, {60, 2, 0});
    expect(3, 1740, 1900, 15);
}

}  // namespace
}  // namespace cli_test
