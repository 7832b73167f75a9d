// The progress bar on a terminal (a pseudo-terminal here): it is drawn, and it is cleared
// before any other line, so that the screen shows exactly the lines a pipe gets.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "CliHarness.h"

namespace cli_test {
namespace {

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

TEST(ProgressBar, NeverSharesALineWithTheLog) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    MakeNoise({Maker::Sox, 24, 2, 48000, 4}, input);  // six blocks
    const RunResult piped = RunCli({"-o", dir.File("piped.wav"), input});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;

    int status = 0;
    const std::string bytes = RunOnTerminal({"-o", dir.File("terminal.wav"), input}, status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bytes;
    EXPECT_NE(bytes.find("] 100%"), std::string::npos) << "no bar drawn:\n" << bytes;
    EXPECT_NE(bytes.find("[########"), std::string::npos) << "no bar drawn:\n" << bytes;

    // The start-up warning comes first, then the log, each line as a pipe gets it (with the
    // terminal's path line for the output's name, and no trailing blanks, which a screen
    // does not show).
    std::vector<std::string> expected = Lines(piped.err);
    for (std::string line : Lines(piped.out)) {
        if (line == dir.File("piped.wav")) line = dir.File("terminal.wav");
        expected.push_back(line);
    }
    for (std::string& line : expected)
        while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(Screen(bytes), expected) << bytes;
}

}  // namespace
}  // namespace cli_test
