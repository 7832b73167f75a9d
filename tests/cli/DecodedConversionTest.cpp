// What a conversion of a decoded input writes: a 16- or 24-bit FLAC file gives the bytes
// that its decoded WAV file gives and flac's pipe into this tool gives, in every mode; float and
// 32-bit WAV files give sox's 32-bit samples, clipped, never wrapped, resampled too; Ogg
// Vorbis, Opus, MP3 and AIFF files give their rate, channels, length and tones, an MP3 file
// of no stated length resampled to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "CliCommand.h"
#include "CliHarness.h"
#include "Tones.h"

namespace cli_test {
namespace {

// The words --help lists under --ch34.
std::vector<std::string> Ch34Words() {
    const RunResult help = RunCli({"--help"});
    std::vector<std::string> words;
    bool inList = false;
    for (const std::string& line : Lines(help.out)) {
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && first < 8 && line[first] == '-') {
            inList = line.compare(first, 6, "--ch34") == 0;
            continue;
        }
        if (!inList || line.size() < 28 || line[26] != ' ' || line[27] == ' ') continue;
        words.push_back(line.substr(27, line.find(' ', 27) - 27));
    }
    EXPECT_GE(words.size(), 4u) << help.out;
    return words;
}

// `command` run by bash in `where`, with s32conv-cli the program under test (behind the
// emulator of a cross build).
RunResult Shell(const std::string& command, const std::string& where) {
    std::string function = "s32conv-cli() { ";
    for (const std::string& word : CliCommand(false)) function += "'" + word + "' ";
    return Run({"/bin/bash", "-o", "pipefail", "-c", function + "\"$@\"; }; " + command},
               {.workingDir = where});
}

void Make(const std::vector<std::string>& argv, const std::string& where = "") {
    const RunResult r = Run(argv, {.workingDir = where});
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += w + " ";
    return text;
}

struct FlacCase {
    const char* name;
    int bits;
    int rate;
};
void PrintTo(const FlacCase& c, std::ostream* os) { *os << c.name; }

class DecodedFlac : public ::testing::TestWithParam<FlacCase> {};

TEST_P(DecodedFlac, GivesWhatItsDecodedWavFileGivesInEveryMode) {
    const FlacCase& c = GetParam();
    TempDir dir;
    MakeNoise({Maker::Sox, c.bits, 2, c.rate, 1.5}, dir.File("source.wav"));
    Make({Flac(), "-s", "-o", "take.flac", "source.wav"}, dir.Path());
    // What a user has without this tool's decoding: flac's own WAV file of the samples.
    Make({Flac(), "-s", "-d", "-o", "decoded.wav", "take.flac"}, dir.Path());

    std::vector<std::vector<std::string>> modes = {
        {}, {"-t", "0.5"}, {"-4"}, {"-4", "--zero-ch12"}};
    for (const std::string& word : Ch34Words()) modes.push_back({"-4", "--ch34", word});
    modes.push_back({"-4", "--ch34", "mono-inverted", "--zero-ch12", "-t", "1"});
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(Joined(mode));
        auto run = [&](const std::string& output, const std::string& input) {
            std::vector<std::string> args = mode;
            args.insert(args.end(), {"-y", "-o", output, input});
            return RunCli(args, {.workingDir = dir.Path()});
        };
        const RunResult decoded = run("from-flac.wav", "take.flac");
        ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
        EXPECT_EQ(decoded.err, "");
        const RunResult wav = run("from-wav.wav", "decoded.wav");
        ASSERT_EQ(wav.exitCode, 0) << wav.err;
        const Bytes out = ReadFile(dir.File("from-flac.wav"));
        // The whole file: the same header and samples.
        EXPECT_EQ(Mismatch(out, ReadFile(dir.File("from-wav.wav"))), "");
        ExpectOutputHeader(out, mode.empty() || mode[0] != "-4" ? 2 : 4, c.rate);

        // What flac's pipe into this tool gives: flac's header names the length, so the
        // whole file is the same.
        const RunResult piped =
            Shell("flac -s -dc take.flac | s32conv-cli " + Joined(mode) + "-y -o piped.wav -",
                  dir.Path());
        ASSERT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(Mismatch(out, ReadFile(dir.File("piped.wav"))), "");

        // Into a pipe of its own: the header states the sizes, the bytes are the file's.
        std::vector<std::string> args = mode;
        args.insert(args.end(), {"-o", "-", "take.flac"});
        const RunResult out2 = RunCli(args, {.workingDir = dir.Path()});
        ASSERT_EQ(out2.exitCode, 0) << out2.err;
        EXPECT_EQ(Mismatch(Bytes(out2.out.begin(), out2.out.end()), out), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, DecodedFlac,
                         ::testing::Values(FlacCase{"16-bit 44.1 kHz", 16, 44100},
                                           FlacCase{"24-bit 96 kHz", 24, 96000}),
                         kit::ParamName);

// --- Float and 32-bit WAV files ----------------------------------------------------------

Bytes FloatBytes(const std::vector<float>& samples) {
    kit::ByteWriter w;
    for (float f : samples) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        w.U32(bits);
    }
    return w.bytes;
}

// Float samples with everything where a conversion can go wrong: full scale and past it
// (which a wrapping conversion turns into the other end), infinities, small values whose
// scaled form has a fraction (ties of both parities among them), and noise, loud and soft.
std::vector<float> HardFloats() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v = {1.0f, -1.0f,       1.5f,         -1.5f, 2.0f,  -7.0f,  inf,
                            -inf, 0.99999994f, -0.99999994f, 0.0f,  -0.0f, 1e-30f, -1e-30f};
    for (int k = 1; k < 400; ++k) {  // (k / 4) / 2^31: fractions of a quarter
        v.push_back(static_cast<float>(k) / 8589934592.0f);
        v.push_back(-static_cast<float>(k) / 8589934592.0f);
    }
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        const float unit = static_cast<float>(x >> 8) / 16777216.0f;  // [0, 1)
        v.push_back(i % 2 ? (unit * 2.4f - 1.2f) : (unit - 0.5f) * 0.01f);
    }
    if (v.size() % 2) v.push_back(0.0f);
    return v;
}

std::vector<int32_t> Samples32(const Bytes& bytes) {
    std::vector<int32_t> out(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int32_t>(Le32(bytes, 4 * i));
    return out;
}

// A float sample times 2^31, inside the 32-bit range, is an integer from 2^-8 of full scale
// up: there ours and sox's are that integer. Below it the product can have a fraction, which
// sox truncates toward zero and we round to the nearest integer (a tie to the even one), as
// ffmpeg does: the one place where they differ, by one step of 32 bits (-187 dBFS).
TEST(DecodedWav, FloatSamplesAreSoxsClippedOnesRoundedToTheNearest) {
    TempDir dir;
    const std::vector<float> floats = HardFloats();
    const std::string input = dir.File("float.wav");
    WriteFile(input, kit::PlainWav({.channels = 2, .rate = 48000, .bits = 32, .tag = 3},
                                   FloatBytes(floats)));
    const RunResult r = RunCli({"-o", dir.File("out.wav"), input});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes out = ReadFile(dir.File("out.wav"));
    ExpectOutputHeader(out, 2, 48000);
    const std::vector<int32_t> ours = Samples32(DataChunk(out));
    const std::vector<int32_t> sox = Samples32(SoxS32(input));
    ASSERT_EQ(ours.size(), floats.size());
    ASSERT_EQ(sox.size(), floats.size());
    size_t differing = 0;
    for (size_t i = 0; i < floats.size(); ++i) {
        const double scaled = static_cast<double>(floats[i]) * 2147483648.0;
        SCOPED_TRACE("sample " + std::to_string(i) + ": " + std::to_string(scaled));
        if (!(std::fabs(scaled) < 2147483647.0)) continue;  // clipped: below
        ASSERT_EQ(ours[i], static_cast<int32_t>(std::nearbyint(scaled)));
        ASSERT_EQ(sox[i], static_cast<int32_t>(std::trunc(scaled)));
        if (ours[i] != sox[i]) {
            ++differing;
            EXPECT_LT(std::fabs(scaled), 8388608.0);  // 2^23: below 2^-8 of full scale
        }
    }
    EXPECT_GT(differing, 100u);
    // Full scale and past it: the ends, never the other end; as sox clips them.
    for (size_t i = 0; i < 8; ++i) {
        const int32_t end = floats[i] > 0 ? INT32_MAX : INT32_MIN;
        EXPECT_EQ(ours[i], end) << i;
        EXPECT_EQ(sox[i], end) << i;
    }
}

TEST(DecodedWav, ThirtyTwoBitSamplesAreSoxsInBothConversions) {
    TempDir dir;
    const std::string input = dir.File("s32.wav");
    MakeNoise({Maker::Sox, 32, 2, 44100, 1}, input);
    const RunResult same = RunCli({"-o", dir.File("same.wav"), input});
    ASSERT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(Mismatch(DataChunk(ReadFile(dir.File("same.wav"))), SoxS32(input)), "");
    // The four-channel conversion takes them too: 1 and 2 as they are, 3 and 4 again.
    const RunResult four = RunCli({"-4", "-o", dir.File("four.wav"), input});
    ASSERT_EQ(four.exitCode, 0) << four.err;
    EXPECT_EQ(Mismatch(DataChunk(ReadFile(dir.File("four.wav"))), kit::StereoTwice(SoxS32(input))),
              "");
}

// --max-rate on a float file past full scale: the decoder's 32-bit samples, clipped, are
// resampled as sox resamples its own (which clips them the same way), and where the filter
// overshoots full scale the output is clipped again, never wrapped to the other end.
TEST(DecodedWav, AFloatFileResampledToTheMaxRateIsClippedNotWrapped) {
    TempDir dir;
    // One second at 176.4 kHz: 997 Hz at 1.5 times full scale on the left, 440 Hz at 0.9
    // on the right.
    std::vector<float> floats;
    for (int i = 0; i < 176400; ++i) {
        const double t = i / 176400.0;
        floats.push_back(static_cast<float>(1.5 * std::sin(2 * 3.141592653589793 * 997 * t)));
        floats.push_back(static_cast<float>(0.9 * std::sin(2 * 3.141592653589793 * 440 * t)));
    }
    const std::string input = dir.File("float.wav");
    WriteFile(input, kit::PlainWav({.channels = 2, .rate = 176400, .bits = 32, .tag = 3},
                                   FloatBytes(floats)));
    const RunResult r = RunCli({"--max-rate", "96000", "-o", dir.File("out.wav"), input});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "s32conv-cli: " + input + ": resampled from 176400 Hz to 88200 Hz\n");
    const Bytes out = ReadFile(dir.File("out.wav"));
    ExpectOutputHeader(out, 2, 88200);
    const std::vector<int32_t> samples = Samples32(DataChunk(out));
    ASSERT_EQ(samples.size(), 2u * 88200);
    EXPECT_LE(DifferenceDb(DataChunk(out), SoxS32(input, {"rate", "-v", "88200"})), -140.0);
    // The left channel reaches both ends often, and never jumps from one to the other: a
    // step between neighbours stays below half of full scale (a tone of 997 Hz moves 11 %
    // of it at most).
    size_t atEnds = 0;
    int64_t largestStep = 0;
    for (size_t f = 1; f < samples.size() / 2; ++f) {
        const int32_t v = samples[2 * f];
        atEnds += v == INT32_MAX || v == INT32_MIN;
        largestStep = std::max<int64_t>(largestStep, std::llabs(int64_t{v} - samples[2 * f - 2]));
    }
    EXPECT_GT(atEnds, 10000u);
    EXPECT_LT(largestStep, int64_t{1} << 30);
}

// --- Lossy and other containers -----------------------------------------------------------

// The number of times `channel` of 32-bit `frames` crosses zero upwards, from `from` on for
// `count` frames: a tone's frequency times the seconds.
int UpwardCrossings(const std::vector<int32_t>& samples, int channels, int channel, size_t from,
                    size_t count) {
    int crossings = 0;
    for (size_t f = from + 1; f < from + count; ++f)
        if (samples[(f - 1) * channels + channel] < 0 && samples[f * channels + channel] >= 0)
            ++crossings;
    return crossings;
}

double Rms(const std::vector<int32_t>& samples, int channels, int channel, size_t from,
           size_t count) {
    double sum = 0;
    for (size_t f = from; f < from + count; ++f) {
        const double v = samples[f * channels + channel] / 2147483648.0;
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(count));
}

struct LossyCase {
    const char* name;
    std::vector<std::string> encode;  // ffmpeg's options before the output
    const char* file;
    int rate;  // of the decoded samples: Opus decodes at 48 kHz
};
void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

class DecodedLossy : public ::testing::TestWithParam<LossyCase> {};

TEST_P(DecodedLossy, KeepsRateChannelsLengthAndTones) {
    const LossyCase& c = GetParam();
    TempDir dir;
    // Two seconds of 997 Hz on the left, 440 Hz on the right, half scale.
    std::vector<std::string> make{
        Ffmpeg(), "-nostdin", "-v", "error",
        "-f",     "lavfi",    "-i", "aevalsrc=0.5*sin(2*PI*997*t)|0.5*sin(2*PI*440*t):s=44100:d=2"};
    make.insert(make.end(), c.encode.begin(), c.encode.end());
    make.push_back(c.file);
    Make(make, dir.Path());

    for (const bool four : {false, true}) {
        SCOPED_TRACE(four ? "-4 --ch34 mono" : "same channels");
        std::vector<std::string> args;
        if (four) args = {"-4", "--ch34", "mono"};
        args.insert(args.end(), {"-y", "-o", "out.wav", c.file});
        const RunResult r = RunCli(args, {.workingDir = dir.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const Bytes out = ReadFile(dir.File("out.wav"));
        const int channels = four ? 4 : 2;
        ExpectOutputHeader(out, channels, static_cast<uint32_t>(c.rate));
        const std::vector<int32_t> samples = Samples32(DataChunk(out));
        const size_t frames = samples.size() / static_cast<size_t>(channels);
        // Every frame of the two seconds, and no more.
        EXPECT_EQ(frames, static_cast<size_t>(2 * c.rate));
        if (frames < static_cast<size_t>(c.rate)) continue;
        // The second half-second to the end of the first and a half: no start or end effects.
        const size_t from = static_cast<size_t>(c.rate) / 2, count = static_cast<size_t>(c.rate);
        EXPECT_NEAR(UpwardCrossings(samples, channels, 0, from, count), 997, 3);
        EXPECT_NEAR(UpwardCrossings(samples, channels, 1, from, count), 440, 3);
        EXPECT_NEAR(Rms(samples, channels, 0, from, count), 0.5 / std::sqrt(2.0), 0.03);
        if (four) {
            // Channels 3 and 4 are the mix (L + R) / 2 of the two tones.
            EXPECT_NEAR(Rms(samples, channels, 2, from, count), 0.25, 0.02);
            EXPECT_EQ(Rms(samples, channels, 2, from, count),
                      Rms(samples, channels, 3, from, count));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodedLossy,
    ::testing::Values(
        LossyCase{"Ogg Vorbis", {"-c:a", "libvorbis", "-q:a", "6"}, "tone.ogg", 44100},
        LossyCase{"Opus", {"-c:a", "libopus", "-b:a", "160k"}, "tone.opus", 48000},
        LossyCase{"MP3", {"-c:a", "libmp3lame", "-b:a", "256k"}, "tone.mp3", 44100},
        LossyCase{"AIFF", {"-c:a", "pcm_s16be"}, "tone.aiff", 44100}),
    kit::ParamName);

// An MP3 file without a Xing or Info frame states no length: it is decoded as a stream is,
// to its end, and resampled to its end too; the header's sizes are those of the samples.
TEST(DecodedLossy, AnMp3FileOfNoStatedLengthIsResampledToItsEnd) {
    TempDir dir;
    Make({Ffmpeg(), "-nostdin", "-v", "error", "-f", "lavfi", "-i",
          "aevalsrc=0.5*sin(2*PI*997*t)|0.5*sin(2*PI*440*t):s=44100:d=2", "-c:a", "libmp3lame",
          "-write_xing", "0", "bare.mp3"},
         dir.Path());
    const RunResult plain = RunCli({"-o", "plain.wav", "bare.mp3"}, {.workingDir = dir.Path()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // The encoder's delay and padding stay in without the frame: more than two seconds.
    const auto frames = static_cast<int64_t>(DataChunk(ReadFile(dir.File("plain.wav"))).size() / 8);
    EXPECT_GE(frames, 2 * 44100);

    const RunResult r =
        RunCli({"--rate", "48000", "-o", "out.wav", "bare.mp3"}, {.workingDir = dir.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "s32conv-cli: bare.mp3: resampled from 44100 Hz to 48000 Hz\n");
    // As a stream's, the output keeps the room for ds64 that it did not need.
    const Bytes out = kit::WithoutDs64Room(ReadFile(dir.File("out.wav")));
    ExpectOutputHeader(out, 2, 48000);
    ExpectConsistentSizes(out);
    EXPECT_EQ(static_cast<int64_t>(DataChunk(out).size()), FramesAt(frames, 44100, 48000) * 8);
    const std::vector<int32_t> samples = Samples32(DataChunk(out));
    EXPECT_NEAR(UpwardCrossings(samples, 2, 0, 24000, 48000), 997, 3);
    EXPECT_NEAR(UpwardCrossings(samples, 2, 1, 24000, 48000), 440, 3);
}

}  // namespace
}  // namespace cli_test
