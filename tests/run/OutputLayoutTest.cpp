#include <gtest/gtest.h>

#include "TestKit.h"
#include "run/OutputLayout.h"

namespace {

using kit::Hex;

uint32_t Read32(const std::vector<uint8_t>& h, int at) {
    return uint32_t{h[at]} | (uint32_t{h[at + 1]} << 8) | (uint32_t{h[at + 2]} << 16) |
           (uint32_t{h[at + 3]} << 24);
}

uint16_t Read16(const std::vector<uint8_t>& h, int at) {
    return static_cast<uint16_t>(h[at] | (h[at + 1] << 8));
}

TEST(OutputWavHeader, EmptyStereoHeaderBytes) {
    const auto h = OutputWavHeader(2, 48000, 0);
    EXPECT_EQ(Hex(h.data(), h.size()),
              "52 49 46 46 26 00 00 00 57 41 56 45 66 6D 74 20 12 00 00 00 01 00 02 00 "
              "80 BB 00 00 00 DC 05 00 08 00 20 00 00 00 64 61 74 61 00 00 00 00");
}

TEST(OutputWavHeader, FormatFieldsFollowTheChannelCount) {
    struct Case {
        int16_t channels;
        int32_t freq;
        uint32_t dataBytes;
        uint32_t bytesPerSecond;
        uint16_t blockAlign;
    };
    const Case cases[] = {
        {2, 48000, 1024, 384000, 8},
        {4, 48000, 4096, 768000, 16},
        {2, 44100, 0, 352800, 8},
        {4, 192000, static_cast<uint32_t>(kMaxRiffDataBytes), 3072000, 16},
        // The byte rate passes 32 bits; the field keeps its low 32 bits.
        {4, 0x7FFFFFFF, 16, 0xFFFFFFF0u, 16},
    };
    for (const Case& c : cases) {
        const auto h = OutputWavHeader(c.channels, c.freq, c.dataBytes);
        SCOPED_TRACE(Hex(h.data(), h.size()));
        EXPECT_EQ(Read32(h, kRiffSizeOffset), c.dataBytes + 38);
        EXPECT_EQ(Read32(h, 16), 18u);
        EXPECT_EQ(Read16(h, 20), 1);
        EXPECT_EQ(Read16(h, 22), c.channels);
        EXPECT_EQ(Read32(h, 24), static_cast<uint32_t>(c.freq));
        EXPECT_EQ(Read32(h, 28), c.bytesPerSecond);
        EXPECT_EQ(Read16(h, 32), c.blockAlign);
        EXPECT_EQ(Read16(h, 34), 32);
        EXPECT_EQ(Read16(h, 36), 0);
        EXPECT_EQ(Read32(h, kDataSizeOffset), c.dataBytes);
        EXPECT_EQ(std::string(h.begin() + 38, h.begin() + 42), "data");
    }
}

TEST(Rf64Layout, HeaderBytesForSizesPast32Bits) {
    // Four channels at 96 kHz, 0x1'0000'0010 bytes of samples: 0x1000'0001 frames.
    OutputLayout::HeaderBuffer h{};
    const OutputLayout& rf64 = Rf64Layout();
    rf64.WriteHeader(h.data(), {4, 96000}, 0x100000010ull, 0x10000001ull);
    ASSERT_EQ(rf64.HeaderBytes(), 82u);
    EXPECT_EQ(Hex(h.data(), rf64.HeaderBytes()),
              // "RF64", 0xFFFFFFFF, "WAVE", "ds64", 28
              "52 46 36 34 FF FF FF FF 57 41 56 45 64 73 36 34 1C 00 00 00 "
              // RIFF size = data + 74, data size, frames (64-bit each), table length 0
              "5A 00 00 00 01 00 00 00 10 00 00 00 01 00 00 00 01 00 00 10 00 00 00 00 "
              "00 00 00 00 "
              // "fmt ", 18, PCM, 4 channels, 96000, 1536000 bytes/s, align 16, 32 bits, 0
              "66 6D 74 20 12 00 00 00 01 00 04 00 00 77 01 00 00 70 17 00 10 00 20 00 00 00 "
              // "data", 0xFFFFFFFF
              "64 61 74 61 FF FF FF FF");
}

// The size fields are the one range that changes with the samples: rewriting that range
// alone gives the header that WriteHeader would write for the new sizes.
TEST(OutputLayouts, OnlyTheSizeFieldsChangeWithTheSamples) {
    struct Case {
        const char* name;
        const OutputLayout& layout;
        size_t offset, count;
        uint64_t dataBytes, frames;
    };
    const Case cases[] = {
        {"RIFF", RiffLayout(), 4, 42, kMaxRiffDataBytes & ~uint64_t{15}, kMaxRiffDataBytes / 16},
        {"RF64", Rf64Layout(), 20, 24, 0x123456789ABCDEF0ull, 0x0123456789ABCDEFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.layout.SizeFields().offset, c.offset);
        EXPECT_EQ(c.layout.SizeFields().count, c.count);
        OutputLayout::HeaderBuffer start{}, grown{}, fresh{};
        c.layout.WriteHeader(start.data(), {4, 48000}, 0, 0);
        grown = start;
        c.layout.SetSizes(grown.data(), c.dataBytes, c.frames);
        c.layout.WriteHeader(fresh.data(), {4, 48000}, c.dataBytes, c.frames);
        EXPECT_EQ(Hex(grown.data(), c.layout.HeaderBytes()),
                  Hex(fresh.data(), c.layout.HeaderBytes()));
        for (size_t i = 0; i < c.layout.HeaderBytes(); ++i) {
            if (i < c.offset || i >= c.offset + c.count) {
                EXPECT_EQ(grown[i], start[i]) << "byte " << i << " is outside the size fields";
            }
        }
    }
}

}  // namespace
