// Integer sources decode to exactly their samples: 16- and 24-bit ones in 2 and 3 bytes
// (a FLAC's as flac -dc gives them), the others in 32-bit, whatever the sizes of the reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "MediaFixtures.h"
#include "TestKit.h"

namespace media_test {
namespace {

// A source to make and how it must be presented. `bits` is the width that goes in,
// `presentedBytes` the width that comes out: the same for 16, 24 and 32 bits, but 8-bit samples
// come out in 4 bytes.
struct LosslessCase {
    const char* name;
    const char* container;  // "flac", "aiff" or "wav"
    int bits;
    int channels;
    int presentedBytes;
    media::SampleReading reading;
    const char* codec;
};
// gtest finds this by argument-dependent lookup and prints the name in place of the struct's raw
// bytes.
void PrintTo(const LosslessCase& c, std::ostream* os) { *os << c.name; }

// The samples of a PCM WAV data chunk as the source presents them: as they stand, or 8-bit
// unsigned ones in the upper byte of signed 32-bit ones.
Bytes Presented(const Bytes& data, int bits) {
    if (bits != 8) return data;
    Bytes wide;
    // 8-bit WAV samples are unsigned with silence at 0x80, so flipping the top bit makes them
    // signed: 0x80 becomes 0x00 and 0xFF becomes 0x7F. The byte goes last because the samples are
    // little-endian: 0xFF is read as 0x7F000000.
    for (uint8_t b : data) wide.insert(wide.end(), {0, 0, 0, static_cast<uint8_t>(b ^ 0x80)});
    return wide;
}

class LosslessDecode : public ::testing::TestWithParam<LosslessCase> {};

// The expected bytes come from the WAV that the noise was written to, not from another decoder, so
// a fault shared by two decoders would still show.
TEST_P(LosslessDecode, GivesTheSourcesOwnSamples) {
    const LosslessCase& c = GetParam();
    TempDir dir;
    const std::string wav = dir.File("source.wav");
    cli_test::MakeNoise({.bits = c.bits, .channels = c.channels, .rate = 44100, .seconds = 0.3},
                        wav);
    std::string input = wav;
    if (std::string(c.container) == "flac") {
        input = dir.File("input.flac");
        Peer({Flac(), "-s", "-f", "-o", input, wav});
    } else if (std::string(c.container) == "aiff") {
        input = dir.File("input.aiff");
        // AIFF keeps its samples big-endian, so a match with the WAV's little-endian data also
        // shows that the byte order was turned.
        Peer({cli_test::Sox(), wav, input});
    }
    const Bytes data = kit::DataChunk(cli_test::ReadFile(wav));
    const Bytes expected = Presented(data, c.bits);

    auto source = OpenOrFail(input);
    ASSERT_NE(source, nullptr);
    const media::DecodedFormat& format = source->Format();
    EXPECT_EQ(format.rate, 44100);
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(format.sampleBytes, c.presentedBytes);
    EXPECT_EQ(format.reading, c.reading);
    EXPECT_EQ(format.codec, c.codec);
    // Counted from the file's own width, rounded up to whole bytes: a 24-bit stereo frame takes 2
    // * 3 = 6 bytes.
    const int64_t frames = static_cast<int64_t>(data.size()) / (c.channels * ((c.bits + 7) / 8));
    EXPECT_EQ(format.frames, frames);
    // The presented size, not the stored one: an 8-bit stereo frame is 2 bytes in the file and 8
    // here.
    EXPECT_EQ(format.Bytes(), static_cast<int64_t>(expected.size()));

    const ReadOutcome read = ReadAll(*source);
    ASSERT_FALSE(read.failed) << read.decoderError;
    EXPECT_EQ(cli_test::Mismatch(read.bytes, expected), "");
    // The same bytes once more against flac's own decoder, which also shows that the encoded file
    // holds the noise.
    if (std::string(c.container) == "flac") {
        EXPECT_EQ(cli_test::Mismatch(read.bytes, FlacDecodedData(input)), "");
    }
}

// Six channels of 16 bits make a frame of 12 bytes, which the uneven reads can split in more
// places than the 4 bytes of a stereo one.
INSTANTIATE_TEST_SUITE_P(Sources, LosslessDecode,
                         ::testing::Values(LosslessCase{"flac 16-bit stereo", "flac", 16, 2, 2,
                                                        media::SampleReading::Int16, "FLAC 16-bit"},
                                           LosslessCase{"flac 24-bit stereo", "flac", 24, 2, 3,
                                                        media::SampleReading::Int24, "FLAC 24-bit"},
                                           LosslessCase{"flac 24-bit mono", "flac", 24, 1, 3,
                                                        media::SampleReading::Int24, "FLAC 24-bit"},
                                           LosslessCase{"flac 16-bit 6 channels", "flac", 16, 6, 2,
                                                        media::SampleReading::Int16, "FLAC 16-bit"},
                                           LosslessCase{"aiff 16-bit stereo", "aiff", 16, 2, 2,
                                                        media::SampleReading::Int16, "AIFF 16-bit"},
                                           LosslessCase{"aiff 24-bit stereo", "aiff", 24, 2, 3,
                                                        media::SampleReading::Int24, "AIFF 24-bit"},
                                           LosslessCase{"wav 32-bit stereo", "wav", 32, 2, 4,
                                                        media::SampleReading::Int32, "WAV 32-bit"},
                                           LosslessCase{"wav 8-bit stereo", "wav", 8, 2, 4,
                                                        media::SampleReading::Int32, "WAV 8-bit"}),
                         kit::ParamName);

// A 24-bit stereo FLAC and the bytes it decodes to, read straight through.
struct FlacFixture {
    // Has to stay above `path`, whose initializer uses it: members are initialized in the order of
    // their declaration.
    TempDir dir;
    std::string path = dir.File("input.flac");
    Bytes bytes;
    // The expected bytes are the WAV's data chunk, so they do not depend on the decoder under
    // test.
    FlacFixture() {
        const std::string wav = dir.File("source.wav");
        cli_test::MakeNoise({.bits = 24, .channels = 2, .rate = 44100, .seconds = 0.5}, wav);
        Peer({Flac(), "-s", "-f", "-o", path, wav});
        bytes = kit::DataChunk(cli_test::ReadFile(wav));
    }
};

TEST(DecodedSourceReads, AnywhereSeekTheDecoder) {
    FlacFixture flac;
    auto source = OpenOrFail(flac.path);
    ASSERT_NE(source, nullptr);
    // The second half first, from inside a frame, then the first half, then past the end.
    const size_t half = flac.bytes.size() / 2 + 1;
    // Half a second is 22050 frames of 6 bytes, 132300 in all, so `half` is 66151, one byte into a
    // frame. The ten bytes too many make the read run over the end: it must return the 66149 that
    // are there, not fail.
    Bytes second(flac.bytes.size() - half + 10);
    ASSERT_EQ(source->ReadAt(static_cast<int64_t>(half), second.data(), second.size()),
              static_cast<ssize_t>(flac.bytes.size() - half));
    Bytes first(half);
    // The decoder now stands at the end and has to go back. One call must fill the whole request,
    // though it spans several FLAC blocks.
    ASSERT_EQ(source->ReadAt(0, first.data(), first.size()), static_cast<ssize_t>(half));
    uint8_t byte = 0;
    // An offset past the end counts as the end, 0, and not as an error, -1.
    EXPECT_EQ(source->ReadAt(static_cast<int64_t>(flac.bytes.size()) + 100, &byte, 1), 0);

    // Drops the ten bytes that no read filled, which would make the comparison fail.
    second.resize(flac.bytes.size() - half);
    EXPECT_EQ(cli_test::Mismatch(first, Bytes(flac.bytes.begin(), flac.bytes.begin() + half)), "");
    EXPECT_EQ(cli_test::Mismatch(second, Bytes(flac.bytes.begin() + half, flac.bytes.end())), "");
}

TEST(DecodedSourceReads, AFlacOfUnknownLengthIsReadToItsEnd) {
    // ffmpeg writing FLAC to a pipe cannot go back to its header: it says 0 samples.
    TempDir dir;
    const std::string wav = dir.File("source.wav");
    cli_test::MakeNoise({.bits = 16, .channels = 2, .rate = 44100, .seconds = 0.3}, wav);
    const std::string flac = dir.File("piped.flac");
    // Run directly because the output name matters: ffmpeg treats "-" as a pipe and does not seek
    // in it, even though its stdout is caught in a file here.
    const RunResult r = cli_test::Run(
        {cli_test::Ffmpeg(), "-nostdin", "-loglevel", "error", "-i", wav, "-f", "flac", "-"},
        {.stdoutFile = flac});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto source = OpenOrFail(flac);
    ASSERT_NE(source, nullptr);
    // An unknown length is -1 in frames and in bytes alike; multiplying it out by 2 channels of 2
    // bytes would give -4.
    EXPECT_EQ(source->Format().frames, -1);
    EXPECT_EQ(source->Format().Bytes(), -1);
    const ReadOutcome read = ReadAll(*source);
    ASSERT_FALSE(read.failed) << read.decoderError;
    // Without a length to go by, only the stream's own end stops the reads, and nothing may be
    // lost before it.
    EXPECT_EQ(cli_test::Mismatch(read.bytes, kit::DataChunk(cli_test::ReadFile(wav))), "");
}

// Offset 5 tells two mistakes apart. A source that read from the current offset would miss the
// start of the FLAC and not open or decode it; one that moved the offset would show in the lseek
// after the reads.
TEST(DecodedSourceReads, FromADescriptorLeaveItsOffset) {
    FlacFixture flac;
    const int fd = ::open(flac.path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    std::string error;
    auto source = media::DecodedSource::OpenFd(fd, error);
    ASSERT_NE(source, nullptr) << error;
    const ReadOutcome read = ReadAll(*source);
    EXPECT_FALSE(read.failed) << read.decoderError;
    EXPECT_EQ(cli_test::Mismatch(read.bytes, flac.bytes), "");
    // Moving by 0 from the current position only reports it.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
    // The source goes first: had its destructor closed the descriptor, the close below would
    // return -1 with EBADF.
    source.reset();
    EXPECT_EQ(::close(fd), 0);  // still the caller's
}

}  // namespace
}  // namespace media_test
