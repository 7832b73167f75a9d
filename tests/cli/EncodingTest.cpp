// Only integer PCM samples at a usable rate convert: compressed or float data and a rate of
// 0 or past the signed 32-bit range are refused as an unsupported sample width is, by input
// selection (-n) and by both conversions, with the reason naming what is wrong.
#include <gtest/gtest.h>

#include <functional>

#include "CliCase.h"

namespace cli_test {
namespace {

using kit::ByteWriter;

// A 16-bit stereo WAV of `fmtPayload` and a few samples.
Bytes WavWithFmt(const Bytes& fmtPayload) {
    const Bytes samples = kit::PatternBytes(4000);
    return ByteWriter{}
        .Id("RIFF")
        .U32(static_cast<uint32_t>(4 + 8 + fmtPayload.size() + 8 + samples.size()))
        .Id("WAVE")
        .Chunk("fmt ", fmtPayload)
        .Chunk("data", samples)
        .bytes;
}

Bytes Payload(uint16_t tag, uint32_t rate) {
    Bytes p = kit::FmtPayload({.channels = 2, .rate = 48000, .bits = 16});
    p[0] = static_cast<uint8_t>(tag);
    p[1] = static_cast<uint8_t>(tag >> 8);
    for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<uint8_t>(rate >> (8 * i));
    return p;
}

// The 40-byte extensible payload for 16-bit stereo with `subFormat`'s first byte as given
// (1 is PCM, 3 is float).
Bytes Extensible(uint8_t subFormatFirstByte) {
    Bytes p = ByteWriter{}
                  .U16(0xFFFE)
                  .U16(2)
                  .U32(48000)
                  .U32(192000)
                  .U16(4)
                  .U16(16)
                  .U16(22)
                  .U16(16)
                  .U32(3)
                  .Raw({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA,
                        0x00, 0x38, 0x9B, 0x71})
                  .bytes;
    p[24] = subFormatFirstByte;
    return p;
}

struct EncodingCase {
    const char* name;
    std::function<void(const std::string& in)> write;
    const char* reason;  // "" for an input that converts
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

const EncodingCase kCases[] = {
    {"flac in wav (ffmpeg)",
     [](const std::string& in) {
         const std::string pcm = in + ".pcm.wav";
         WriteFile(pcm, kit::NoiseWav({.channels = 2, .rate = 48000, .bits = 16}, 48000));
         const RunResult r = Run({Ffmpeg(), "-nostdin", "-loglevel", "error", "-y", "-i", pcm,
                                  "-c:a", "flac", "-f", "wav", in});
         ASSERT_EQ(r.exitCode, 0) << r.err;
     },
     "not PCM (format tag 0xF1AC)"},
    {"32-bit float (sox)",
     [](const std::string& in) {
         const RunResult r = Run({Sox(), "-n", "-r", "48000", "-c", "2", "-e", "floating-point",
                                  "-b", "32", in, "synth", "1", "whitenoise"});
         ASSERT_EQ(r.exitCode, 0) << r.err;
     },
     "not PCM (format tag 0x0003)"},
    {"32-bit float (ffmpeg: extensible)",
     [](const std::string& in) {
         const std::string pcm = in + ".pcm.wav";
         WriteFile(pcm, kit::NoiseWav({.channels = 2, .rate = 48000, .bits = 16}, 48000));
         const RunResult r = Run({Ffmpeg(), "-nostdin", "-loglevel", "error", "-y", "-i", pcm,
                                  "-c:a", "pcm_f32le", in});
         ASSERT_EQ(r.exitCode, 0) << r.err;
     },
     "not PCM (format tag 0xFFFE, sub-format 00000003-0000-0010-8000-00aa00389b71)"},
    {"extensible float", [](const std::string& in) { WriteFile(in, WavWithFmt(Extensible(3))); },
     "not PCM (format tag 0xFFFE, sub-format 00000003-0000-0010-8000-00aa00389b71)"},
    {"extensible without its sub-format",
     [](const std::string& in) { WriteFile(in, WavWithFmt(Payload(0xFFFE, 48000))); },
     "not PCM (format tag 0xFFFE without the sub-format that tag needs)"},
    {"sample rate 0", [](const std::string& in) { WriteFile(in, WavWithFmt(Payload(1, 0))); },
     "sample rate 0"},
    {"sample rate 0xFFFFFFFF",
     [](const std::string& in) { WriteFile(in, WavWithFmt(Payload(1, 0xFFFFFFFFu))); },
     "sample rate 4294967295"},
    {"extensible PCM", [](const std::string& in) { WriteFile(in, WavWithFmt(Extensible(1))); }, ""},
};

using Encoding = CliCaseWithParam<EncodingCase>;

TEST_P(Encoding, OnlyPcmConvertsEverywhere) {
    const EncodingCase& c = GetParam();
    c.write(input);
    const bool converts = *c.reason == '\0';
    struct Command {
        std::vector<std::string> args;
        const char* logLine;  // the refusal's line in the log, "" for none
    };
    const Command commands[] = {
        {{"-n", input}, ""},
        {{"-y", "-o", output, input},
         "16ビットか3バイト24ビットのサンプルしか変換できません。エラー"},
        // (2) is never offered, so (3) is never pressed: the refusal has no line of its own.
        {{"-y", "-4", "-t", "1", "-o", output, input}, ""},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.args[0] + " " + command.args[1]);
        ::unlink(output.c_str());
        const RunResult r = RunCli(command.args, {.log = true});
        if (converts) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + input + ": " + c.reason)) << r.err;
        // The header is logged as for any input, and (2) is not offered.
        EXPECT_TRUE(HasLine(r.out, "チャンネル数は、2ビットです。 ")) << r.out;
        if (*command.logLine) {
            EXPECT_TRUE(HasLine(r.out, command.logLine)) << r.out;
        }
        EXPECT_FALSE(HasLine(r.out, "ファイル書き込み終了")) << r.out;
        EXPECT_FALSE(Exists(output));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Encoding, ::testing::ValuesIn(kCases), kit::ParamName);

}  // namespace
}  // namespace cli_test
