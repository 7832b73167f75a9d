// SIGINT, SIGTERM and SIGHUP half way through a conversion: the run ends after the block in
// progress with a valid WAV of the blocks so far, says how much was converted, and exits
// with 128 + the signal. The input comes through a pipe, so that the signal surely lands
// half way: the test holds the rest of it back until the signal is sent. A pipe whose writer
// has stalled is ended by one signal; SIGQUIT ends the program at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "CliCase.h"
#include "Waits.h"

namespace cli_test {
namespace {

using namespace std::chrono_literals;

constexpr size_t kInputBlock = 32768 * 6, kOutputBlock = 32768 * 8;
constexpr size_t kInputHeader = 44;
const kit::Format kStereo24{.channels = 2, .rate = 48000, .bits = 24};

// `seconds` of stereo 24-bit noise at 48 kHz, and the samples a conversion makes of it.
struct Noise {
    explicit Noise(int seconds)
        : wav(kit::NoiseWav(kStereo24, static_cast<size_t>(seconds) * 48000)),
          converted(kit::WidenedTo32(DataChunk(wav), 3)) {}
    Bytes wav, converted;
};

struct SignalCase {
    const char* name;
    int signal;
    bool toStdout;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

off_t SizeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Whether `signal`, sent to process `pid`, waits for one of its threads to take it.
bool Pending(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("ShdPnd:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
    }
    return false;
}

std::string Seconds(size_t frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(frames) / 48000);
    return text;
}

using StopSignal = CliCaseWithParam<SignalCase>;

TEST_P(StopSignal, EndsAfterTheBlockInProgress) {
    const SignalCase& c = GetParam();
    const Noise noise(10);
    const Bytes& wav = noise.wav;
    const Bytes& expected = noise.converted;

    PipedCli cli({"-o", c.toStdout ? "-" : output, "-"});
    const size_t firstPart = kInputHeader + 3 * kInputBlock;
    std::promise<void> go;
    cli.Feed(Bytes(wav.begin(), wav.begin() + firstPart), go.get_future().share(),
             Bytes(wav.begin() + firstPart, wav.end()));
    // Three blocks converted; the tool waits for the fourth.
    const size_t threeBlocks = 46 + 3 * kOutputBlock;
    if (c.toStdout) {
        ASSERT_GE(cli.ReadOutput(threeBlocks, 30s).size(), threeBlocks);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (SizeOf(output) < static_cast<off_t>(threeBlocks) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_GE(SizeOf(output), static_cast<off_t>(threeBlocks));
    }
    ASSERT_EQ(::kill(cli.Pid(), c.signal), 0);
    go.set_value();
    const RunResult r = cli.Finish();

    EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
    const Bytes file = c.toStdout ? Bytes(r.out.begin(), r.out.end()) : ReadFile(output);
    ASSERT_GE(file.size(), 46u);
    const size_t dataBytes = file.size() - std::min<size_t>(46, file.size());
    // The block in progress when the signal came is the fourth, or the third if the signal
    // came just before the look at it.
    EXPECT_TRUE(dataBytes == 3 * kOutputBlock || dataBytes == 4 * kOutputBlock) << dataBytes;
    EXPECT_EQ(
        Mismatch(Bytes(file.begin() + 46, file.end()),
                 Bytes(expected.begin(), expected.begin() + std::min(dataBytes, expected.size()))),
        "");
    const std::string converted = Seconds(dataBytes / 8);
    if (c.toStdout) {
        // A pipe's header cannot be corrected: it promised the whole input.
        EXPECT_EQ(Le32(file, 42), expected.size());
        EXPECT_EQ(Le16(file, 22), 2);
        EXPECT_EQ(Le32(file, 24), 48000u);
        EXPECT_TRUE(HasLine(r.err, "s32conv-cli: standard output: interrupted after " + converted +
                                       " seconds were converted; its header promised 10.00"))
            << r.err;
    } else {
        ExpectOutputHeader(file, 2, 48000);
        EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + output + ": interrupted after " + converted +
                                       " seconds were converted; the output is a valid WAV "
                                       "file of them"))
            << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, false},
                                           SignalCase{"Terminate", SIGTERM, false},
                                           SignalCase{"Hangup", SIGHUP, false},
                                           SignalCase{"InterruptToStdout", SIGINT, true}),
                         kit::ParamName);

// The input of `wav` up to three blocks into the samples has reached the tool through `cli`,
// and three blocks are out (in `output`, or on standard output); the writer then stalls.
// A file's header has to say so too: its length reaches three blocks a moment before the
// header is rewritten, and a signal in that moment lands within the third block.
void ThreeBlocksThenStall(PipedCli& cli, const Bytes& wav, bool toStdout,
                          const std::string& output) {
    ASSERT_TRUE(cli.Write(Bytes(wav.begin(), wav.begin() + kInputHeader + 3 * kInputBlock)));
    const size_t threeBlocks = 46 + 3 * kOutputBlock;
    if (toStdout) {
        ASSERT_GE(cli.ReadOutput(threeBlocks, 30s).size(), threeBlocks);
        return;
    }
    auto headerSaysThreeBlocks = [&] {
        const Bytes file = Exists(output) ? ReadFile(output) : Bytes{};
        return file.size() >= threeBlocks && Le32(file, 42) == 3 * kOutputBlock;
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!headerSaysThreeBlocks() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(headerSaysThreeBlocks());
}

// The output of a run stopped after three blocks: a WAV whose header describes them, and
// their samples.
void ExpectThreeBlocks(const Bytes& file, const Bytes& expected, bool fromStream) {
    ASSERT_GE(file.size(), 46u);
    if (fromStream) {
        EXPECT_EQ(Le32(file, 42), expected.size());  // a pipe's header promised the whole input
    } else {
        ExpectOutputHeader(file, 2, 48000);
        EXPECT_EQ(Le32(file, 42), 3 * kOutputBlock);
    }
    EXPECT_EQ(file.size(), 46 + 3 * kOutputBlock);
    EXPECT_EQ(Mismatch(Bytes(file.begin() + 46, file.end()),
                       Bytes(expected.begin(), expected.begin() + 3 * kOutputBlock)),
              "");
}

// A paused recorder or a network stream that went quiet: the read waits for bytes that do
// not come, and one signal ends the run with the blocks that came.
using StalledInput = CliCaseWithParam<SignalCase>;

TEST_P(StalledInput, OneSignalEndsTheRun) {
    const SignalCase& c = GetParam();
    const Noise noise(5);
    const Bytes& wav = noise.wav;
    const Bytes& expected = noise.converted;

    PipedCli cli({"-o", c.toStdout ? "-" : output, "-"});
    ThreeBlocksThenStall(cli, wav, c.toStdout, output);
    ASSERT_TRUE(kit::WaitUntil([&] { return kit::SomeThreadReadsAPipe(cli.Pid()); }))
        << "the tool never blocked in the read of the fourth block";
    ASSERT_EQ(::kill(cli.Pid(), c.signal), 0);
    const bool ended = cli.EndsWithin(30s);  // the input stays open all the while
    const RunResult r = cli.Finish();
    ASSERT_TRUE(ended) << "one signal did not end the run";
    EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
    ExpectThreeBlocks(c.toStdout ? Bytes(r.out.begin(), r.out.end()) : ReadFile(output), expected,
                      c.toStdout);
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledInput,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, false},
                                           SignalCase{"Hangup", SIGHUP, false},
                                           SignalCase{"TerminateToStdout", SIGTERM, true}),
                         kit::ParamName);

// SIGQUIT ends the program at once, whatever it waits for: the blocks written so far are
// described by the header already, and nothing else is left in the folder.
using QuitSignal = CliCaseTest;

TEST_F(QuitSignal, EndsAtOnceWithTheBlocksSoFar) {
    const Noise noise(5);
    const Bytes& wav = noise.wav;
    const Bytes& expected = noise.converted;

    PipedCli cli({"-o", output, "-"});
    ThreeBlocksThenStall(cli, wav, false, output);
    ASSERT_EQ(::kill(cli.Pid(), SIGQUIT), 0);
    const bool ended = cli.EndsWithin(30s);
    const RunResult r = cli.Finish();
    ASSERT_TRUE(ended);
    EXPECT_EQ(r.exitCode, 131) << "signal " << r.signal << "\n" << r.err;
    ExpectThreeBlocks(ReadFile(output), expected, false);
    EXPECT_EQ(kit::DirectoryEntries(dir.Path()), (std::vector<std::string>{"out.wav"}));
}

// A second signal ends a run that cannot finish its block: here one that waits for input
// that does not come.
using SecondSignal = CliCaseTest;

TEST_F(SecondSignal, EndsTheProgramAtOnce) {
    const Bytes wav = Noise(2).wav;
    PipedCli cli({"-q", "-o", output, "-"});
    ASSERT_TRUE(cli.Write(Bytes(wav.begin(), wav.begin() + kInputHeader + kInputBlock / 2)));
    // The output takes its name with its header: the conversion runs, the handlers are in.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!Exists(output) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(Exists(output));
    ASSERT_EQ(::kill(cli.Pid(), SIGINT), 0);
    // Taken by the tool, then watched for a while: an end would come at once.
    ASSERT_TRUE(kit::WaitUntil([&] { return !Pending(cli.Pid(), SIGINT); }))
        << "the tool never took the signal";
    EXPECT_FALSE(cli.EndsWithin(100ms)) << "one signal ended a run whose block waits for input";
    // Signalled again until it ends: a signal sent before the first one was handled would
    // be merged with it (a loaded machine may take that long), and the next one is the second.
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        ASSERT_EQ(::kill(cli.Pid(), SIGINT), 0);
        ended = cli.EndsWithin(200ms);
    }
    EXPECT_TRUE(ended) << "a second signal did not end the run";
    // Had it lived on, closing its input would let it finish by itself.
    const RunResult r = cli.Finish();
    EXPECT_EQ(r.signal, SIGINT) << "exit " << r.exitCode << "\n" << r.err;
}

}  // namespace
}  // namespace cli_test
