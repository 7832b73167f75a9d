// What the tests of outputs past 4 GiB share: sparse inputs (a hole reads as silence, so
// only the output costs disk) with a pattern at each end, what the conversion makes of
// them, and reading the big outputs back in pieces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CliCommand.h"
#include "CliHarness.h"

namespace cli_test {

extern const char* const kFinishedLine;
// Room for one output of about 4.3 GB.
constexpr uint64_t kDiskBytes = uint64_t{5} << 30;

// A stereo input of `frames` frames whose samples are a hole but for a pattern at each end.
struct BigInput {
    int bits;
    uint32_t rate;
    int64_t frames;
    int64_t FrameBytes() const { return 2 * bits / 8; }
    int64_t DataBytes() const { return frames * FrameBytes(); }
};

// The pattern at the start reaches into the third block; the one at the end crosses the
// last block boundary into the short last block.
constexpr int64_t kHeadFrames = 2 * 32768 + 1000;
constexpr int64_t kTailFrames = 50000;

// A 44-byte header of stereo samples whose data chunk claims `dataBytes`.
Bytes InputHeader(int bits, uint32_t rate, uint32_t dataBytes);

struct MadeInput {
    Bytes head, tail;  // the patterns at the two ends of the samples
};

// Whole chunks (tags) that the input holds between its fmt chunk and its data chunk, and
// after its samples.
struct ChunksAround {
    Bytes before, after;
};

MadeInput MakeBigInput(const std::string& path, const BigInput& in, const ChunksAround& tags = {});

// What the conversion makes of whole input frames: each sample widened; with -4 (channels
// 3 and 4 carrying the left and right again) every widened frame twice.
Bytes Converted(const Bytes& frames, int bits, bool fourChannel);

Bytes ReadAt(const std::string& path, uint64_t offset, size_t count);
uint64_t FileLength(const std::string& path);

// soxi -<letter> of the file read through a pipe. On a file it can seek, sox looks for a
// LIST chunk after the data, starting where a 32-bit data size would end it: inside the
// samples of an RF64 file past 4 GiB, whose silence it then walks eight bytes at a time.
std::string SoxiOfPipe(const std::string& path, char letter);

// RIFF's 46 bytes of 32-bit samples with these two sizes, and with the exact ones.
Bytes RiffHeaderWithSizes(int channels, uint32_t rate, uint32_t riffSize, uint32_t dataBytes);
Bytes RiffHeader(int channels, uint32_t rate, uint32_t dataBytes);

// Runs the bash script `script`, in which "$@" stands for s32conv-cli with `args` and $IN
// for `input`: a pipeline such as cat "$IN" | "$@".
RunResult RunPipeline(const std::string& script, const std::string& input,
                      const std::vector<std::string>& args);
// Waits (at most 120 s) until `output` holds more than `bytes`; false when it did not, or
// when the process `pid` ended before that (it is left for its parent to collect).
bool WaitUntilPast(pid_t pid, const std::string& output, uint64_t bytes);
// WaitUntilPast, then kills `pid` with SIGKILL and reaps it.
bool KillOncePast(pid_t pid, const std::string& output, uint64_t bytes);

}  // namespace cli_test
