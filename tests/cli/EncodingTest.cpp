// What a WAV file's encoding comes to: integer PCM of 16 or packed 24 bits is read as it
// is, float samples (and the other encodings libsndfile decodes) convert as the decoder
// presents them; an encoding the decoder cannot read either is refused before anything is
// logged, naming what the file is and the decoder's words, with ffmpeg's pipe as the next
// step; a rate of 0 or past the signed 32-bit range is refused as an unsupported sample
// width is. Each by input selection (-n) and by both conversions.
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
    // The decoder refuses it: the reason is the start of the line, and ffmpeg's pipe follows.
    bool decoderRefuses = false;
};

constexpr const char* kNoDecoder = " that the decoder cannot read: ";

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
     "a WAV file of samples not PCM (format tag 0xF1AC)", true},
    {"32-bit float (sox)",
     [](const std::string& in) {
         const RunResult r = Run({Sox(), "-n", "-r", "48000", "-c", "2", "-e", "floating-point",
                                  "-b", "32", in, "synth", "1", "whitenoise"});
         ASSERT_EQ(r.exitCode, 0) << r.err;
     },
     ""},
    {"32-bit float (ffmpeg: extensible)",
     [](const std::string& in) {
         const std::string pcm = in + ".pcm.wav";
         WriteFile(pcm, kit::NoiseWav({.channels = 2, .rate = 48000, .bits = 16}, 48000));
         const RunResult r = Run({Ffmpeg(), "-nostdin", "-loglevel", "error", "-y", "-i", pcm,
                                  "-c:a", "pcm_f32le", in});
         ASSERT_EQ(r.exitCode, 0) << r.err;
     },
     ""},
    // Float samples of 16 bits, which no decoder reads.
    {"extensible float", [](const std::string& in) { WriteFile(in, WavWithFmt(Extensible(3))); },
     "a WAV file of float samples", true},
    {"extensible without its sub-format",
     [](const std::string& in) { WriteFile(in, WavWithFmt(Payload(0xFFFE, 48000))); },
     "a WAV file of samples not PCM (format tag 0xFFFE without the sub-format that tag needs)",
     true},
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
            if (command.args[0] != "-n")
                ExpectOutputHeader(ReadFile(output), command.args[1] == "-4" ? 4 : 2, 48000);
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_FALSE(Exists(output));
        const std::string name = "s32conv-cli: " + input + ": ";
        if (c.decoderRefuses) {
            // Refused at (1), before any header line; the decoder's words end the reason.
            const std::vector<std::string> lines = Lines(r.err);
            ASSERT_EQ(lines.size(), 2u) << r.err;
            EXPECT_EQ(lines[0].rfind(name + c.reason + kNoDecoder, 0), 0u) << lines[0];
            EXPECT_GT(lines[0].size(), (name + c.reason + kNoDecoder).size()) << lines[0];
            EXPECT_EQ(lines[1].rfind(name + "if ffmpeg decodes it, convert what it decodes: ffmpeg -i " +
                                         input + " -c:a pcm_s24le -f wav - | s32conv-cli ",
                                     0),
                      0u)
                << lines[1];
            EXPECT_EQ(r.out, "");
            continue;
        }
        EXPECT_TRUE(HasLine(r.err, name + c.reason)) << r.err;
        // The header is logged as for any input, and (2) is not offered.
        EXPECT_TRUE(HasLine(r.out, "チャンネル数は、2ビットです。 ")) << r.out;
        if (*command.logLine) {
            EXPECT_TRUE(HasLine(r.out, command.logLine)) << r.out;
        }
        EXPECT_FALSE(HasLine(r.out, "ファイル書き込み終了")) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Encoding, ::testing::ValuesIn(kCases), kit::ParamName);

}  // namespace
}  // namespace cli_test
