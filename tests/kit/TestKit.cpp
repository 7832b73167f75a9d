#include "TestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <sstream>

namespace kit {

Bytes FmtPayload(const Format& f) {
    return ByteWriter{}
        .U16(f.tag)
        .U16(f.channels)
        .U32(f.rate)
        .U32(f.rate * f.Align())
        .U16(f.Align())
        .U16(f.bits)
        .bytes;
}

Bytes ExtensibleFmtPayload() {
    return ByteWriter{}
        .U16(0xFFFE)
        .U16(2)
        .U32(48000)
        .U32(288000)
        .U16(6)
        .U16(24)
        .U16(22)
        .U16(24)
        .U32(3)
        .Raw({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
              0x9B, 0x71})
        .bytes;
}

Bytes PlainWavHeader(const Format& f, uint32_t dataBytes) {
    return ByteWriter{}
        .Id("RIFF")
        .U32(36 + dataBytes)
        .Id("WAVE")
        .Id("fmt ")
        .U32(16)
        .Raw(FmtPayload(f))
        .Id("data")
        .U32(dataBytes)
        .bytes;
}

Bytes PlainWav(const Format& f, const Bytes& samples) {
    return ByteWriter{PlainWavHeader(f, static_cast<uint32_t>(samples.size()))}.Raw(samples).bytes;
}

Bytes NoiseWav(const Format& f, size_t frames, uint32_t seed) {
    return PlainWav(f, PatternBytes(frames * f.Align(), seed));
}

Bytes WavWithoutDataChunk() {
    return ByteWriter{}
        .Id("RIFF")
        .U32(40)
        .Id("WAVE")
        .Chunk("fmt ", FmtPayload({.channels = 2, .bits = 16}))
        .Chunk("LIST", Bytes(8, 'x'))
        .bytes;
}

Bytes PatternBytes(size_t count, uint32_t seed) {
    Bytes bytes(count);
    uint32_t x = seed * 2654435761u + 12345;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

Bytes RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(count);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

std::string Hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

Bytes WidenedTo32(const Bytes& samples, size_t bytesPerSample) {
    const size_t count = samples.size() / bytesPerSample;
    Bytes out(count * 4);
    for (size_t i = 0; i < count; ++i)
        std::copy_n(samples.begin() + static_cast<long>(i * bytesPerSample), bytesPerSample,
                    out.begin() + static_cast<long>(i * 4 + (4 - bytesPerSample)));
    return out;
}

std::string AsTestName(std::string_view name) {
    std::string s(name);
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

Bytes StereoTwice(const Bytes& stereo32) {
    Bytes out;
    out.reserve(stereo32.size() * 2);
    for (size_t frame = 0; frame + 8 <= stereo32.size(); frame += 8)
        for (int twice = 0; twice < 2; ++twice)
            out.insert(out.end(), stereo32.begin() + static_cast<long>(frame),
                       stereo32.begin() + static_cast<long>(frame + 8));
    return out;
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

uint32_t Le32(const Bytes& b, size_t at) {
    if (at + 4 > b.size()) return 0xDEADBEEF;
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t Le16(const Bytes& b, size_t at) {
    if (at + 2 > b.size()) return 0xBEEF;
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint64_t Le64(const Bytes& b, size_t at) {
    if (at + 8 > b.size()) return 0xDEADBEEFDEADBEEF;
    return Le32(b, at) | (uint64_t{Le32(b, at + 4)} << 32);
}

void PutLe32(Bytes& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

Bytes DataChunk(const Bytes& wav) {
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        const std::string id(wav.begin() + at, wav.begin() + at + 4);
        const uint32_t size = Le32(wav, at + 4);
        if (id == "data") {
            const size_t end = std::min<size_t>(wav.size(), at + 8 + size);
            return Bytes(wav.begin() + at + 8, wav.begin() + end);
        }
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk";
    return {};
}

void ExpectOutputFmt(const Bytes& header, size_t at, int channels, uint32_t rate) {
    ASSERT_GE(header.size(), at + 26);
    EXPECT_EQ(std::string(header.begin() + at, header.begin() + at + 4), "fmt ");
    EXPECT_EQ(Le32(header, at + 4), 18u) << "fmt size";
    EXPECT_EQ(Le16(header, at + 8), 1) << "format tag";
    EXPECT_EQ(Le16(header, at + 10), channels);
    EXPECT_EQ(Le32(header, at + 12), rate);
    EXPECT_EQ(Le32(header, at + 16), rate * 4 * static_cast<uint32_t>(channels))
        << "bytes per second";
    EXPECT_EQ(Le16(header, at + 20), channels * 4) << "block align";
    EXPECT_EQ(Le16(header, at + 22), 32) << "bits per sample";
    EXPECT_EQ(Le16(header, at + 24), 0) << "cbSize";
}

void ExpectOutputHeader(const Bytes& file, int channels, uint32_t rate) {
    ASSERT_GE(file.size(), 46u);
    const std::string text(file.begin(), file.begin() + 46);
    EXPECT_EQ(text.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(file, 4), file.size() - 8) << "RIFF size";
    EXPECT_EQ(text.substr(8, 4), "WAVE");
    ExpectOutputFmt(file, 12, channels, rate);
    EXPECT_EQ(text.substr(38, 4), "data");
    EXPECT_EQ(Le32(file, 42), file.size() - 46) << "data size";
}

Bytes WithoutDs64Room(const Bytes& file) {
    constexpr size_t kRoom = 8 + 28;
    if (file.size() < 12 + kRoom ||
        std::string(file.begin() + 8, file.begin() + 16) != "WAVEJUNK" || Le32(file, 16) != 28)
        return file;
    Bytes shorter(file.begin(), file.begin() + 12);
    shorter.insert(shorter.end(), file.begin() + 12 + kRoom, file.end());
    PutLe32(shorter, 4, Le32(file, 4) - kRoom);
    return shorter;
}

void ExpectConsistentSizes(const Bytes& file) {
    ASSERT_GE(file.size(), 46u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(file, 4), file.size() - 8) << "RIFF size";
    EXPECT_EQ(std::string(file.begin() + 38, file.begin() + 42), "data");
    EXPECT_EQ(Le32(file, 42), file.size() - 46) << "data size";
    EXPECT_EQ((file.size() - 46) % 4, 0u) << "a partial sample";
}

void ExpectRf64Header(const Bytes& header, uint64_t fileLength, int channels, uint32_t rate) {
    ASSERT_GE(header.size(), kRf64HeaderBytes);
    ASSERT_GE(fileLength, kRf64HeaderBytes);
    const std::string text(header.begin(), header.begin() + kRf64HeaderBytes);
    const uint64_t dataBytes = fileLength - kRf64HeaderBytes;
    const auto frameBytes = static_cast<uint64_t>(4 * channels);
    EXPECT_EQ(text.substr(0, 4), "RF64");
    EXPECT_EQ(Le32(header, 4), 0xFFFFFFFFu) << "32-bit RIFF size";
    EXPECT_EQ(text.substr(8, 8), "WAVEds64");
    EXPECT_EQ(Le32(header, 16), 28u) << "ds64 size";
    EXPECT_EQ(Le64(header, 20), fileLength - 8) << "64-bit RIFF size";
    EXPECT_EQ(Le64(header, 28), dataBytes) << "64-bit data size";
    EXPECT_EQ(Le64(header, 36), dataBytes / frameBytes) << "sample count (frames)";
    EXPECT_EQ(Le32(header, 44), 0u) << "table length";
    ExpectOutputFmt(header, 48, channels, rate);
    EXPECT_EQ(text.substr(74, 4), "data");
    EXPECT_EQ(Le32(header, 78), 0xFFFFFFFFu) << "32-bit data size";
    EXPECT_EQ(dataBytes % 4, 0u) << "a partial sample";
}

}  // namespace kit
