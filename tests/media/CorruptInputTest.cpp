// A damaged input ends in a read error with the decoder's words, never in a short clean
// end; a file whose read fails is told apart from one the decoder cannot decode; an input
// libsndfile cannot open is refused with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include "MediaFixtures.h"
#include "TestKit.h"

namespace media_test {
namespace {

struct Damage {
    const char* name;
    void (*apply)(Bytes& flac);
};
void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

// A 24-bit stereo FLAC, damaged, and the samples of the undamaged one.
struct DamagedFlac {
    TempDir dir;
    std::string path = dir.File("damaged.flac");
    Bytes samples;
    explicit DamagedFlac(const Damage& damage) {
        const std::string wav = dir.File("source.wav");
        cli_test::MakeNoise({.bits = 24, .channels = 2, .rate = 44100, .seconds = 1}, wav);
        const std::string flac = dir.File("intact.flac");
        Peer({Flac(), "-s", "-f", "-o", flac, wav});
        samples = kit::DataChunk(cli_test::ReadFile(wav));
        Bytes bytes = cli_test::ReadFile(flac);
        damage.apply(bytes);
        cli_test::WriteFile(path, bytes);
    }
};

// The first decoder status that `flac -t` reports ("FLAC__STREAM_DECODER_ERROR_STATUS_...").
std::string FlacsFirstError(const std::string& path) {
    const RunResult r = cli_test::Run({Flac(), "-t", path});
    EXPECT_NE(r.exitCode, 0) << "flac finds nothing wrong with " << path;
    std::smatch match;
    const std::regex status("FLAC__STREAM_DECODER_ERROR_STATUS_[A-Z_]+");
    return std::regex_search(r.err, match, status) ? match.str() : "(none in: " + r.err + ")";
}

class DamagedFlacRead : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFlacRead, FailsWithTheDecodersWords) {
    DamagedFlac flac(GetParam());
    auto source = OpenOrFail(flac.path);
    ASSERT_NE(source, nullptr);
    const ReadOutcome read = ReadAll(*source);
    ASSERT_TRUE(read.failed) << "ended cleanly after " << read.bytes.size() << " of "
                             << flac.samples.size() << " bytes";
    EXPECT_EQ(read.error, EIO);
    EXPECT_NE(read.decoderError.find(FlacsFirstError(flac.path)), std::string::npos)
        << read.decoderError;
    // What came before the failure is the input's own, and the failure stays.
    ASSERT_LT(read.bytes.size(), flac.samples.size());
    EXPECT_EQ(cli_test::Mismatch(read.bytes, Bytes(flac.samples.begin(),
                                                   flac.samples.begin() + read.bytes.size())),
              "");
    uint8_t byte = 0;
    errno = 0;
    EXPECT_EQ(source->ReadAt(static_cast<int64_t>(read.bytes.size()), &byte, 1), -1);
    EXPECT_EQ(errno, EIO);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedFlacRead,
    ::testing::Values(Damage{"garbled in the middle",
                             [](Bytes& b) {
                                 for (size_t i = b.size() / 2; i < b.size() / 2 + 2000; ++i)
                                     b[i] ^= 0x5A;
                             }},
                      Damage{"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }},
                      Damage{"second half zeroed",
                             [](Bytes& b) {
                                 std::fill(b.begin() + static_cast<long>(b.size() / 2), b.end(), 0);
                             }}),
    kit::ParamName);

TEST(DecodedSourceOpen, RefusesWhatIsNoAudioWithTheReason) {
    TempDir dir;
    const std::string noise = dir.File("noise.flac");
    cli_test::WriteFile(noise, kit::RandomBytes(4096, 7));
    std::string error;
    EXPECT_EQ(media::DecodedSource::OpenPath(noise, error), nullptr);
    EXPECT_FALSE(error.empty());

    // A folder: the first read fails, and that is the reason.
    const int fd = ::open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    error.clear();
    EXPECT_EQ(media::DecodedSource::OpenFd(fd, error), nullptr);
    EXPECT_EQ(error, std::strerror(EISDIR));
    ::close(fd);

    error.clear();
    EXPECT_EQ(media::DecodedSource::OpenPath(dir.File("missing.flac"), error), nullptr);
    EXPECT_EQ(error, std::strerror(ENOENT));
}

TEST(DecodedSourceReadFault, AFailedReadIsTheFilesNotTheDecoders) {
    if (std::string(READFAULT_PATH).empty()) GTEST_SKIP() << "no read fault in this build";
    DamagedFlac flac(Damage{"none", [](Bytes&) {}});
    const int64_t fault = static_cast<int64_t>(cli_test::ReadFile(flac.path).size()) / 2;
    const RunResult intact = cli_test::Run({DECODE_PROBE_PATH, flac.path});
    EXPECT_EQ(intact.exitCode, 0) << intact.out;
    EXPECT_EQ(intact.out, "end " + std::to_string(flac.samples.size()) + "\n");

    // Every read from the middle of the file on fails with EIO, as on a bad sector.
    const RunResult r =
        cli_test::Run({DECODE_PROBE_PATH, flac.path},
                      {.environment = {std::string("LD_PRELOAD=") + READFAULT_PATH,
                                       "S32CONV_READFAULT_FILE=" + flac.path,
                                       "S32CONV_READFAULT_OFFSET=" + std::to_string(fault)}});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("failed errno=" + std::to_string(EIO) + " "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" decoder=\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace media_test
