// What the command line prints from a file (chunk ids, names) reaches a terminal without
// its control bytes, which show as '?'; a pipe gets the log byte for byte. A terminal is
// no source of WAV data.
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
        RunOnTerminal({"--log", "-y", "-o", dir.File("out\a\x1b[1m.wav"), in}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    EXPECT_EQ(screen.find('\x1b'), std::string::npos) << screen;
    EXPECT_EQ(screen.find('\a'), std::string::npos) << screen;
    EXPECT_NE(screen.find("?[2J"), std::string::npos) << screen;
    EXPECT_NE(screen.find("out??[1m.wav"), std::string::npos) << screen;
}

// Nobody types WAV bytes: standard input on a terminal is refused before anything is read
// or written, as standard output on one is.
TEST(Terminal, StandardInputOnATerminalIsRefused) {
    TempDir dir;
    const std::string out = dir.File("out.wav");
    int status = 0;
    // RunOnTerminal gives the tool a terminal of its own on every standard stream.
    const std::string screen = RunOnTerminal({"-y", "-o", out, "-"}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << screen;
    EXPECT_NE(screen.find("s32conv-cli: standard input: will not read a WAV file from a "
                          "terminal; redirect it or name a file\r\n"),
              std::string::npos)
        << screen;
    EXPECT_FALSE(Exists(out));
}

}  // namespace
}  // namespace cli_test
