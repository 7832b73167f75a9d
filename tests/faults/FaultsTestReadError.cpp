// A read error part way through the input (a bad sector, an unplugged stick), injected by
// readfault.so: the bytes before the fault arrive, then the reads fail with EIO. That is an
// error, never the end of the input: exit 1, the read-error line, and a valid WAV of the
// whole blocks converted before the fault, also of an input that is resampled.
#include <gtest/gtest.h>

#include "FaultsHarness.h"

namespace faults {
namespace {

constexpr size_t kWavHeaderBytes = 44;  // kit::PlainWav's
constexpr size_t kInputBlocks = 5;

struct ReadErrorCase {
    const char* name;
    const Layout* layout;
    size_t faultAt;       // sample data bytes that can be read before the fault
    size_t blocksBefore;  // the whole blocks converted before it
};

void PrintTo(const ReadErrorCase& c, std::ostream* os) { *os << c.name; }

const ReadErrorCase kCases[] = {
    {"SameChannelInTheFirstBlock", &kLayouts[0], 1000, 0},
    {"SameChannelHalfWayThroughTheThirdBlock", &kLayouts[0], 2 * kInputBlockBytes + 98304, 2},
    {"SameChannelOneByteShortOfABlockEnd", &kLayouts[0], 4 * kInputBlockBytes - 1, 3},
    {"FourChannelInTheFirstBlock", &kLayouts[1], 1000, 0},
    {"FourChannelHalfWayThroughTheThirdBlock", &kLayouts[1], 2 * kInputBlockBytes + 98304, 2},
};

class ReadError : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadError, IsAnErrorWithTheBlocksBeforeItKept) {
    const ReadErrorCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    cli_test::WriteFile(input, kit::PlainWav({.channels = 2, .rate = 48000, .bits = 24},
                                             kit::RandomBytes(kInputBlocks * kInputBlockBytes, 8)));
    const Bytes peer = cli_test::SoxS32(
        input, c.layout->outChannels == 4 ? std::vector<std::string>{"remix", "1", "2", "1", "2"}
                                          : std::vector<std::string>{});

    std::vector<std::string> args = {"--log"};
    args.insert(args.end(), c.layout->options.begin(), c.layout->options.end());
    args.insert(args.end(), {"-o", output, input});
    bool killed = false;
    const RunResult r = RunCliBounded(
        args,
        {"LD_PRELOAD=" READFAULT_PATH, "S32CONV_READFAULT_FILE=" + input,
         "S32CONV_READFAULT_OFFSET=" + std::to_string(kWavHeaderBytes + c.faultAt), AsanOptions()},
        &killed);

    ASSERT_FALSE(killed) << "still running after " << kRunDeadline.count() << " s";
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(cli_test::HasLine(r.out, "入力ファイルの読み込みに失敗しました。エラー")) << r.out;
    EXPECT_FALSE(cli_test::HasLine(r.out, "ファイル書き込み終了")) << r.out;
    EXPECT_TRUE(SaysAbout(r, input, "read error: Input/output error")) << r.err;

    const Bytes file = cli_test::ReadFile(output);
    kit::ExpectConsistentSizes(file);
    kit::ExpectOutputHeader(file, c.layout->outChannels, 48000);
    EXPECT_EQ(file.size() - kHeaderBytes, c.blocksBefore * OutputBlockBytes(*c.layout))
        << "not the whole blocks before the fault";
    const Bytes samples(file.begin() + std::min(file.size(), kHeaderBytes), file.end());
    EXPECT_EQ(
        cli_test::Mismatch(
            samples, Bytes(peer.begin(), peer.begin() + std::min(peer.size(), samples.size()))),
        "");
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadError, ::testing::ValuesIn(kCases), kit::ParamName);

// The resampler between the input and the conversion passes the fault on: the same error,
// and the whole blocks resampled before it.
TEST(ReadErrorResampled, IsAnErrorWithTheBlocksBeforeItKept) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    cli_test::WriteFile(input, kit::PlainWav({.channels = 2, .rate = 96000, .bits = 24},
                                             kit::RandomBytes(kInputBlocks * kInputBlockBytes, 9)));
    ASSERT_EQ(cli_test::RunCli({"--rate", "48000", "-o", dir.File("whole.wav"), input}).exitCode,
              0);
    const Bytes whole = kit::DataChunk(cli_test::ReadFile(dir.File("whole.wav")));

    bool killed = false;
    const RunResult r = RunCliBounded(
        {"--log", "--rate", "48000", "-o", output, input},
        {"LD_PRELOAD=" READFAULT_PATH, "S32CONV_READFAULT_FILE=" + input,
         "S32CONV_READFAULT_OFFSET=" + std::to_string(kWavHeaderBytes + 3 * kInputBlockBytes + 5),
         AsanOptions()},
        &killed);
    ASSERT_FALSE(killed) << "still running after " << kRunDeadline.count() << " s";
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(cli_test::HasLine(r.out, "入力ファイルの読み込みに失敗しました。エラー")) << r.out;
    EXPECT_TRUE(SaysAbout(r, input, "read error: Input/output error")) << r.err;

    const Bytes file = cli_test::ReadFile(output);
    kit::ExpectConsistentSizes(file);
    kit::ExpectOutputHeader(file, 2, 48000);
    const Bytes samples(file.begin() + std::min(file.size(), kHeaderBytes), file.end());
    // Whole blocks of 32768 stereo frames of 32-bit samples, those of the input before the
    // fault (three input blocks of 32768 frames at 96 kHz: one output block).
    EXPECT_EQ(samples.size() % (32768 * 8), 0u);
    EXPECT_GE(samples.size(), 32768u * 8);
    EXPECT_EQ(
        cli_test::Mismatch(
            samples, Bytes(whole.begin(), whole.begin() + std::min(whole.size(), samples.size()))),
        "");
}

}  // namespace
}  // namespace faults
