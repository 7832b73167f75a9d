// The progress line on a terminal (a pseudo-terminal here): it is drawn with the times and
// the speed, it is cleared before any other line, so that the screen shows exactly the lines
// a pipe gets (and the start-up warning), and a pipe gets none of it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <regex>

#include "CliCase.h"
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
    const RunResult piped = RunCli({"-o", dir.File("piped.wav"), input});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;

    int status = 0;
    const std::string bytes = RunOnTerminal({"-o", dir.File("terminal.wav"), input}, status);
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

INSTANTIATE_TEST_SUITE_P(
    Runs, ProgressLine,
    ::testing::Values(
        LineCase{"OneInput", {}, 1, {kDone}},
        // In turn, the line counts the inputs.
        LineCase{"BatchInTurn", {}, 2, {std::string("1/2 ") + kDone, std::string("2/2 ") + kDone}},
        // Jobs at once print each log whole when its turn comes: no line.
        LineCase{"BatchAtOnce", {"-j", "2"}, 2, {}}),
    kit::ParamName);

// The line's arithmetic: what is left goes at the speed so far.
TEST(ProgressLineText, SaysTheTimesAndTheSpeed) {
    EXPECT_EQ(ProgressMeter::Line({50, 90, 180}, 10, 3, 40),
              "3/40 [########        ]  50% 01:30 of 03:00 elapsed 00:10 left 00:10 9.0x");
    EXPECT_EQ(ProgressMeter::Line({25, 1800, 7200}, 60, 1, 1),
              "[####            ]  25% 30:00 of 120:00 elapsed 01:00 left 03:00 30x");
    // Before the first block, and from a stream of unknown length.
    EXPECT_EQ(ProgressMeter::Line({0, 0, 240}, 0, 1, 1),
              "[                ]   0% 00:00 of 04:00 elapsed 00:00");
    EXPECT_EQ(ProgressMeter::Line({37, 5, 0}, 2, 1, 1),
              "[#####           ]  37% 00:05 elapsed 00:02 2.5x");
}

}  // namespace
}  // namespace cli_test
