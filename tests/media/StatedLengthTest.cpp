// A decoder's length is the one the file states: an input that ends before it (an MP3 or
// Ogg file cut short, whose decoder ends cleanly where the bytes do) fails with the counts,
// never a short clean end; an MP3 file without a Xing or Info frame, whose length is only an
// estimate, has none and is read to its end.
#include <gtest/gtest.h>

#include "MediaFixtures.h"
#include "TestKit.h"

namespace media_test {
namespace {

constexpr const char* kTone = "aevalsrc=0.5*sin(2*PI*997*t)|0.5*sin(2*PI*440*t):s=44100:d=3";

TEST(StatedLength, AFileCutBeforeItEndsFailsWithTheCounts) {
    TempDir dir;
    const std::string whole = dir.File("whole.mp3");
    Ffmpeg({"-f", "lavfi", "-i", kTone, "-c:a", "libmp3lame"}, whole);
    Bytes bytes = cli_test::ReadFile(whole);
    bytes.resize(bytes.size() / 2);
    const std::string cut = dir.File("cut.mp3");
    cli_test::WriteFile(cut, bytes);
    auto source = OpenOrFail(cut);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Format().frames, 3 * 44100);  // as the Info frame states
    const ReadOutcome read = ReadAll(*source);
    ASSERT_TRUE(read.failed) << "ended cleanly after " << read.bytes.size() << " bytes";
    EXPECT_EQ(read.error, EIO);
    const int64_t frames = static_cast<int64_t>(read.bytes.size()) / 8;
    EXPECT_GT(frames, 44100);
    EXPECT_LT(frames, 3 * 44100);
    EXPECT_EQ(read.decoderError.rfind("the decoder ended after ", 0), 0u) << read.decoderError;
    EXPECT_NE(read.decoderError.find(" of the 132300 frames the file announces"), std::string::npos)
        << read.decoderError;
}

TEST(StatedLength, AnMp3FileWithoutAnInfoFrameHasNone) {
    TempDir dir;
    for (const bool info : {true, false}) {
        SCOPED_TRACE(info ? "with the Info frame" : "without");
        const std::string path = dir.File(info ? "info.mp3" : "bare.mp3");
        std::vector<std::string> args = {"-f", "lavfi", "-i", kTone, "-c:a", "libmp3lame"};
        if (!info) args.insert(args.end(), {"-write_xing", "0"});
        Ffmpeg(args, path);
        auto source = OpenOrFail(path);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->Format().frames, info ? 3 * 44100 : -1);
        const ReadOutcome read = ReadAll(*source);
        EXPECT_FALSE(read.failed) << read.decoderError;
        // Without the frame, the encoder's delay and padding stay in: a little more.
        const auto frames = static_cast<int64_t>(read.bytes.size() / 8);
        if (info) {
            EXPECT_EQ(frames, 3 * 44100);
        } else {
            EXPECT_GE(frames, 3 * 44100);
            EXPECT_LT(frames, 3 * 44100 + 4 * 1152);
        }
    }
}

}  // namespace
}  // namespace media_test
