// What every test suite shares: byte vectors and WAV files built from bytes, little-endian
// readers, and the checkers of the two output headers (46-byte RIFF, 82-byte RF64).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

using Bytes = std::vector<uint8_t>;

// Appends values in little-endian order and ids as their four bytes.
struct ByteWriter {
    Bytes bytes;
    ByteWriter& Id(const char* id) {
        bytes.insert(bytes.end(), id, id + 4);
        return *this;
    }
    ByteWriter& U16(uint16_t v) { return Le(v, 2); }
    ByteWriter& U32(uint32_t v) { return Le(v, 4); }
    ByteWriter& U64(uint64_t v) { return Le(v, 8); }
    ByteWriter& Raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    ByteWriter& Text(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    ByteWriter& Zeros(size_t count) {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    // A whole chunk: id, size, payload, and the pad byte after an odd size.
    ByteWriter& Chunk(const char* id, const Bytes& payload) {
        Id(id).U32(static_cast<uint32_t>(payload.size())).Raw(payload);
        if (payload.size() % 2 != 0) Zeros(1);
        return *this;
    }

private:
    ByteWriter& Le(uint64_t v, int width) {
        uint8_t b[8];
        for (int i = 0; i < width; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
        bytes.insert(bytes.end(), b, b + width);
        return *this;
    }
};

struct Format {
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint16_t blockAlign = 0;  // 0: channels * bytes per sample
    uint16_t tag = 1;
    uint16_t Align() const {
        return blockAlign != 0 ? blockAlign : static_cast<uint16_t>(channels * ((bits + 7) / 8));
    }
};

// The 16 bytes of a PCM fmt payload.
Bytes FmtPayload(const Format& f);
// The 40 bytes of an extensible fmt payload: stereo, 48000 Hz, 24-bit samples in 3 bytes.
Bytes ExtensibleFmtPayload();
// "RIFF", size, "WAVE", "fmt " 16, the payload, "data" and its size: the 44 bytes before the
// samples of a WAV file whose header claims `dataBytes` of them.
Bytes PlainWavHeader(const Format& f, uint32_t dataBytes);
// PlainWavHeader for the samples, then the samples.
Bytes PlainWav(const Format& f, const Bytes& samples);
// A plain WAV of `frames` frames of `f` whose samples are PatternBytes(.., seed): noise
// that every test can rebuild, so that it knows each sample the output must hold.
Bytes NoiseWav(const Format& f, size_t frames, uint32_t seed = 1);
// A 16-bit stereo WAV whose fmt chunk is followed by a LIST chunk and nothing else.
Bytes WavWithoutDataChunk();
// `count` bytes of a repeating, non-trivial pattern.
Bytes PatternBytes(size_t count, uint32_t seed = 1);
// `count` bytes from a seeded random generator.
Bytes RandomBytes(size_t count, uint32_t seed);
// "12 AB ..." for failure messages.
std::string Hex(const uint8_t* p, size_t n);
inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

// Each sample's bytes as the upper bytes of a 32-bit sample (a trailing partial one dropped):
// what both conversions make of a sample.
Bytes WidenedTo32(const Bytes& samples, size_t bytesPerSample);
// Stereo 32-bit frames as four channels whose 3 and 4 repeat 1 and 2: what -4 makes of them
// by default.
Bytes StereoTwice(const Bytes& stereo32);

// `name` as a gtest name: every character other than a letter, a digit or '_' becomes '_'.
std::string AsTestName(std::string_view name);
// The name generator of a table of cases (INSTANTIATE_TEST_SUITE_P's last argument): each
// case is named by its `name` field.
struct ParamNameOfCase {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return AsTestName(info.param.name);
    }
};
inline constexpr ParamNameOfCase ParamName{};

// The names in `dir`, sorted.
std::vector<std::string> DirectoryEntries(const std::string& dir);

// Little-endian fields; a value that runs past the end reads as 0xDEADBEEF / 0xBEEF.
uint32_t Le32(const Bytes& b, size_t at);
uint16_t Le16(const Bytes& b, size_t at);
uint64_t Le64(const Bytes& b, size_t at);
void PutLe32(Bytes& b, size_t at, uint32_t value);

// The payload of the "data" chunk, found by walking the chunks of a RIFF file; empty and
// a gtest failure when there is none.
Bytes DataChunk(const Bytes& wav);

// Our 18-byte fmt chunk of 32-bit samples, its id and size included, at `at` of `header`.
void ExpectOutputFmt(const Bytes& header, size_t at, int channels, uint32_t rate);
// Our 46-byte output header, field by field, for a file whose sizes describe its length in
// whole frames of `channels` 32-bit samples.
void ExpectOutputHeader(const Bytes& file, int channels, uint32_t rate);
// The output of a stream input of unknown length keeps a 28-byte JUNK chunk after "WAVE" as
// the room for ds64: the same file without that chunk (and its RIFF size 36 smaller), so
// that the 46-byte header's checks apply; any other file as it is.
Bytes WithoutDs64Room(const Bytes& file);
// RIFF size = length - 8, data size = length - 46, whole 32-bit samples.
void ExpectConsistentSizes(const Bytes& file);

constexpr size_t kRf64HeaderBytes = 82;
// Our 82-byte RF64 output header, field by field: `header` is the start of a file of
// `fileLength` bytes (too big to read whole), whose ds64 sizes describe that length in
// frames of `channels` 32-bit samples.
void ExpectRf64Header(const Bytes& header, uint64_t fileLength, int channels, uint32_t rate);

}  // namespace kit
