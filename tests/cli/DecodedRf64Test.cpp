// A decoded input whose output passes 4 GiB: a FLAC file of 1 GiB of 16-bit samples (mostly
// silence, so the file is small), whose four-channel output is RF64 with the conversion's
// samples at both ends; -n answers for it, and with --long=refuse it is refused before a
// byte is written, as a WAV file of those samples is.
#include <gtest/gtest.h>

#include "BigOutputs.h"
#include "CliHarness.h"

namespace cli_test {
namespace {

using kit::kRf64HeaderBytes;

TEST(DecodedRf64, AFlacFileWhoseOutputPassesFourGiB) {
    const std::string disk = DiskFolderFor(kDiskBytes);
    if (disk.empty()) GTEST_SKIP() << "no disk folder with " << kDiskBytes << " bytes free";
    TempDir dir(disk);
    // 4.296 GB of four-channel output.
    const BigInput in{16, 44100, 268500001};
    const MadeInput made = MakeBigInput(dir.File("in.wav"), in);
    const RunResult flac =
        cli_test::Run({Flac(), "-s", "-0", "-o", dir.File("in.flac"), dir.File("in.wav")});
    ASSERT_EQ(flac.exitCode, 0) << flac.err;
    ASSERT_EQ(::unlink(dir.File("in.wav").c_str()), 0);
    const std::string input = dir.File("in.flac");
    const std::string output = dir.File("out.wav");

    RunResult r = RunCli({"-n", "-4", input});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string refusal = "s32conv-cli: " + dir.File("in_32bit_4ch.wav") +
                                ": would pass the 4 GiB that a WAV file can hold; -t converts the "
                                "start\n";
    r = RunCli({"-n", "-4", "--long=refuse", input});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, refusal);
    r = RunCli({"-4", "--long=refuse", input});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, refusal);
    EXPECT_FALSE(Exists(dir.File("in_32bit_4ch.wav")));

    r = RunCli({"-4", "-o", output, input}, {.log = true});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.out, kFinishedLine)) << r.out;
    const uint64_t length = kRf64HeaderBytes + static_cast<uint64_t>(in.frames) * 16;
    ASSERT_EQ(FileLength(output), length);
    kit::ExpectRf64Header(ReadAt(output, 0, kRf64HeaderBytes), length, 4, in.rate);
    const size_t headBytes = static_cast<size_t>(kHeadFrames) * 16;
    const size_t tailBytes = static_cast<size_t>(kTailFrames) * 16;
    EXPECT_EQ(Mismatch(ReadAt(output, kRf64HeaderBytes, headBytes), Converted(made.head, 16, true)),
              "")
        << "the first samples";
    EXPECT_EQ(Mismatch(ReadAt(output, length - tailBytes, tailBytes), Converted(made.tail, 16, true)),
              "")
        << "the last samples";
}

}  // namespace
}  // namespace cli_test
