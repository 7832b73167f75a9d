// One case of the command line: a scratch folder with the input in it, a run of s32conv-cli
// on it, and the output to compare. For the programs that link the CLI harness.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cli/CliHarness.h"

namespace cli_test {

class CliCase {
protected:
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");

    // Writes `bytes` as the input and returns them.
    Bytes WriteInput(Bytes bytes) const {
        WriteFile(input, bytes);
        return bytes;
    }
    // Runs s32conv-cli with `options`, then "-o" and the output, then the input.
    RunResult Convert(std::vector<std::string> options = {}, const RunOptions& run = {}) const {
        options.insert(options.end(), {"-o", output, input});
        return RunCli(options, run);
    }
    // The output's samples after its 46-byte header (none when it is shorter).
    Bytes OutputSamples() const {
        const Bytes file = ReadFile(output);
        return file.size() < 46 ? Bytes{} : Bytes(file.begin() + 46, file.end());
    }
    // The output is our header for `channels` at `rate` and then exactly `samples`.
    void ExpectOutput(int channels, uint32_t rate, const Bytes& samples) const {
        ExpectOutputHeader(ReadFile(output), channels, rate);
        EXPECT_EQ(Mismatch(OutputSamples(), samples), "");
    }
};

class CliCaseTest : public ::testing::Test, protected CliCase {};

template <typename Case>
class CliCaseWithParam : public ::testing::TestWithParam<Case>, protected CliCase {};

}  // namespace cli_test
