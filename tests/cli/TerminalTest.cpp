// What the command line prints from a file (chunk ids, names) reaches a terminal without
// its control bytes, which show as '?'; a pipe gets the log byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "CliHarness.h"

namespace cli_test {
namespace {

TEST(Terminal, ControlBytesFromTheFileShowAsQuestionMarks) {
    TempDir dir;
    // A second chunk whose id would clear the screen, and a name with a bell and an escape.
    const std::string in = dir.File("bell\a\x1b[1m.wav");
    const Bytes samples = kit::PatternBytes(400);
    WriteFile(in, kit::ByteWriter{}
                      .Id("RIFF")
                      .U32(4 + 24 + 8 + 8 + 400)
                      .Id("WAVE")
                      .Chunk("fmt ", kit::FmtPayload({.channels = 2, .rate = 8000, .bits = 16}))
                      .Id("\x1b[2J")
                      .U32(0)
                      .Chunk("data", samples)
                      .bytes);

    const RunResult piped = RunCli({"-n", in});
    EXPECT_TRUE(HasLine(piped.out, "\x1b[2J")) << "a pipe gets the id as it is";

    int status = 0;
    // The output's name is logged by the output step.
    const std::string screen =
        RunOnTerminal({"-y", "-o", dir.File("out\a\x1b[1m.wav"), in}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    EXPECT_EQ(screen.find('\x1b'), std::string::npos) << screen;
    EXPECT_EQ(screen.find('\a'), std::string::npos) << screen;
    EXPECT_NE(screen.find("?[2J"), std::string::npos) << screen;
    EXPECT_NE(screen.find("out??[1m.wav"), std::string::npos) << screen;
}

}  // namespace
}  // namespace cli_test
