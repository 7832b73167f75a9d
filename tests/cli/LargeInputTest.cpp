// Inputs over 2 GiB (sparse files that cost no disk space): inspected, converted up to a
// length limit and, with --no-rf64, refused beyond what the RIFF size fields hold, with the
// same log lines and bytes on every target, 32-bit ARM included.
#include <gtest/gtest.h>

#include <algorithm>

#include "CliHarness.h"
#include "SparseFile.h"

namespace cli_test {
namespace {

// Builds WAV inputs by writing a short header and a little sample data at chosen offsets of a very
// long file, then runs the command-line tool on them. RiffAndFmt and DataHeader make the header
// bytes, Pattern the samples. Each test first compares the complete -n listing, then hands the
// same input and samples to ExpectOneSecondConverted. One input has a data size past the signed
// 32-bit range, the other has its samples past that offset.
const char* const kFinishedLine = "ファイル書き込み終了";
const char* const kTooLargeLine = "出力ファイルが4GBを超えるため変換できません。エラー";

// The RIFF header up to the fmt payload, and a stereo 48 kHz PCM fmt payload.
Bytes RiffAndFmt(uint32_t riffSize, uint32_t fmtSize, int bits) {
    // Bytes per stereo frame: 6 for 24 bits, 4 for 16.
    const int align = 2 * bits / 8;
    Bytes b = {'R',
               'I',
               'F',
               'F',
               0,
               0,
               0,
               0,
               'W',
               'A',
               'V',
               'E',
               'f',
               'm',
               't',
               ' ',
               0,
               0,
               0,
               0,
               1,
               0,
               2,
               0,
               0x80,
               0xBB,
               0,
               0,
               0,
               0,
               0,
               0,
               static_cast<uint8_t>(align),
               0,
               static_cast<uint8_t>(bits),
               0};
    // The sizes and the byte rate were left as zeros above and are patched in place; for 24 bits
    // the rate is 48000 * 6 = 288000.
    PutLe32(b, 4, riffSize);
    PutLe32(b, 16, fmtSize);
    PutLe32(b, 28, 48000u * align);
    return b;
}

Bytes DataHeader(uint32_t size) {
    Bytes b = {'d', 'a', 't', 'a', 0, 0, 0, 0};
    PutLe32(b, 4, size);
    return b;
}

// The fixed seed and the wrapping 32-bit arithmetic give the same bytes on each call and target.
// The top byte is taken because the low bits of such a generator repeat after short periods.
Bytes Pattern(size_t count) {
    Bytes b(count);
    uint32_t x = 12345;
    for (auto& byte : b) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

using kit::WidenedTo32;

std::vector<std::string> SummaryLines(int bits) {
    // The second line carries the bytes of a stereo frame, bits / 4: 6 for 24 bits. Wording and
    // trailing spaces count, as the tests compare whole lines.
    return {"データサイズは、" + std::to_string(bits) + "ビットです。 ",
            "blockサイズは、" + std::to_string(bits / 4) + "ビットです。 ",
            "チャンネル数は、2ビットです。 "};
}

// Converts the first second (two blocks of 32768 frames) and checks the log and the bytes.
void ExpectOneSecondConverted(const std::string& input, const Bytes& samples, int bits,
                              const TempDir& dir) {
    const std::string output = dir.File("out.wav");
    const RunResult r = RunCli({"-t", "1", "-o", output, input}, {.log = true});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // 196608 bytes for 24 bits, 131072 for 16. One second is 48000 frames, which the first block
    // does not reach, so a second one is converted and 65536 frames come out.
    const size_t blockBytes = 32768 * 2 * bits / 8;
    EXPECT_TRUE(HasLine(r.out, "read_size0= " + std::to_string(blockBytes))) << r.out;
    EXPECT_TRUE(HasLine(r.out, kFinishedLine)) << r.out;
    const Bytes file = ReadFile(output);
    ExpectOutputHeader(file, 2, 48000);
    // The caller's samples must hold at least two blocks, or this range runs past their end.
    const Bytes expected =
        WidenedTo32(Bytes(samples.begin(), samples.begin() + 2 * blockBytes), bits / 8);
    // The samples follow a 46-byte header and are compared up to the end of the file.
    EXPECT_EQ(Mismatch(Bytes(file.begin() + 46, file.end()), expected), "");
}

TEST(LargeInput, A24BitFileOf2_4GBIsReadConvertedToTheLimitAndRefusedBeyond4GiBWithoutRf64) {
    TempDir dir;
    const std::string input = dir.File("big.wav");
    // Above 2147483647, so it fits only an unsigned 32-bit size.
    const uint32_t dataBytes = 2400000000u;  // 400 million frames
    // Two input blocks, plus 1000 bytes so that the pattern goes on past the point where
    // conversion stops.
    const Bytes samples = Pattern(2 * 196608 + 1000);
    Bytes head = RiffAndFmt(36 + dataBytes, 16, 24);
    const Bytes data = DataHeader(dataBytes);
    head.insert(head.end(), data.begin(), data.end());
    ASSERT_TRUE(WriteSparseFile(input, 44 + int64_t{dataBytes}, {{0, head}, {44, samples}}));

    const RunResult inspect = RunCli({"-n", input});
    EXPECT_EQ(inspect.exitCode, 0) << inspect.out << inspect.err;
    std::vector<std::string> lines = {"RIFF",         "2400000036", "WAVE",        "+sub chanck 1",
                                      "fmt ",         "16",         " freq=48000", " channel=2",
                                      " navg=288000", " nblock=6",  " nbit=24",    "+sub chanck 2",
                                      "data",         "2400000000"};
    const auto summary = SummaryLines(24);
    lines.insert(lines.end(), summary.begin(), summary.end());
    EXPECT_EQ(Lines(inspect.out), lines);

    ExpectOneSecondConverted(input, samples, 24, dir);

    // Four channels of all of it would need 6.4 GB: refused when RF64 is.
    const std::string output4 = dir.File("out4.wav");
    const RunResult refused = RunCli({"-4", "--no-rf64", "-o", output4, input}, {.log = true});
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_TRUE(HasLine(refused.out, kTooLargeLine)) << refused.out;
    EXPECT_NE(refused.err.find(output4 + ": would pass the 4 GiB"), std::string::npos)
        << refused.err;
    // A refused conversion must leave no output file behind.
    EXPECT_FALSE(Exists(output4));
}

TEST(LargeInput, SamplesThatStartPast2GiBAreFoundAndConverted) {
    // The fmt chunk claims 0x7FFFFFF0 bytes: the data chunk follows at 2 GiB + 4.
    TempDir dir;
    const std::string input = dir.File("far.wav");
    // The fmt payload starts at byte 20, so this is 2147483652. The sum needs 64 bits, as it
    // overflows a signed 32-bit integer.
    const int64_t dataIdAt = 20 + int64_t{0x7FFFFFF0};
    const uint32_t dataBytes = 4 * 60000000;  // 60 million frames
    const int64_t length = dataIdAt + 8 + dataBytes;
    const Bytes samples = Pattern(2 * 131072 + 1000);
    // Only the first 16 bytes of the claimed fmt payload are written; the rest up to the data
    // chunk is a hole. The RIFF size is 2387483660 - 8 = 2387483652, which the listing below
    // expects.
    ASSERT_TRUE(WriteSparseFile(input, length,
                                {{0, RiffAndFmt(static_cast<uint32_t>(length - 8), 0x7FFFFFF0, 16)},
                                 {dataIdAt, DataHeader(dataBytes)},
                                 {dataIdAt + 8, samples}}));

    const RunResult inspect = RunCli({"-n", input});
    EXPECT_EQ(inspect.exitCode, 0) << inspect.out << inspect.err;
    std::vector<std::string> lines = {"RIFF",         "2387483652", "WAVE",        "+sub chanck 1",
                                      "fmt ",         "2147483632", " freq=48000", " channel=2",
                                      " navg=192000", " nblock=4",  " nbit=16",    "+sub chanck 2",
                                      "data",         "240000000"};
    const auto summary = SummaryLines(16);
    lines.insert(lines.end(), summary.begin(), summary.end());
    EXPECT_EQ(Lines(inspect.out), lines);

    ExpectOneSecondConverted(input, samples, 16, dir);
}

}  // namespace
}  // namespace cli_test
