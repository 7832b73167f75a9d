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
        {"open RIFF", OpenRiffLayout(), 4, 42, 0x1234567800ull, 0x123456780ull},
        {"growing, as RIFF", GrowingLayout(), 0, 82, 0xFFFFFFFFull - 74, 0x3FFFFFFFull},
        {"growing, as RF64", GrowingLayout(), 0, 82, 0xFFFFFFFFull - 73, 0x3FFFFFFFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.layout.SizeFields().offset, c.offset);
        EXPECT_EQ(c.layout.SizeFields().count, c.count);
        OutputLayout::HeaderBuffer start{}, grown{}, fresh{};
        c.layout.WriteHeader(start.data(), {4, 48000}, 0, 0);
        grown = start;
        c.layout.SetSizes(grown.data(), c.dataBytes, c.frames, 0);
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

// What the sizes say of the samples and of the chunks before them: RIFF's exact sizes while
// they fit, "to the end" (0xFFFFFFFF in both) past them for the open form; the growing
// form stays RIFF while its RIFF size fits and is RF64 from the first byte past it.
TEST(OutputLayouts, SizesAtTheEndOfRiff) {
    constexpr uint64_t kMax = kMaxRiffDataBytes;  // 0xFFFFFFFF - 38
    constexpr uint64_t kGrowingMax = 0xFFFFFFFFull - 74;
    struct Case {
        const char* name;
        const OutputLayout& layout;
        uint64_t dataBytes, chunkBytes;
        bool states;
        const char* riffId;
        uint32_t riffSize, dataSize;  // the 32-bit fields
        uint64_t ds64Riff;            // RF64's RIFF size, 0 for RIFF
    };
    const Case cases[] = {
        {"RIFF, counting chunks", RiffLayout(), 1000, 200, true, "RIFF", 1238, 1000, 0},
        {"RIFF, full", RiffLayout(), kMax, 0, true, "RIFF", 0xFFFFFFFFu, kMax, 0},
        {"RIFF, full, no room for chunks", RiffLayout(), kMax - 8, 10, false, "RIFF", 0, 0, 0},
        {"open, exact", OpenRiffLayout(), 1000, 200, true, "RIFF", 1238, 1000, 0},
        {"open, full", OpenRiffLayout(), kMax, 0, true, "RIFF", 0xFFFFFFFFu, kMax, 0},
        {"open, one byte past", OpenRiffLayout(), kMax + 1, 0, false, "RIFF", kSizeToTheEnd,
         kSizeToTheEnd, 0},
        {"open, past with its chunks", OpenRiffLayout(), kMax - 8, 10, false, "RIFF", kSizeToTheEnd,
         kSizeToTheEnd, 0},
        {"open, far past", OpenRiffLayout(), uint64_t{5} << 32, 0, false, "RIFF", kSizeToTheEnd,
         kSizeToTheEnd, 0},
        {"growing, small", GrowingLayout(), 1000, 200, true, "RIFF", 1274, 1000, 0},
        {"growing, full", GrowingLayout(), kGrowingMax, 0, true, "RIFF", 0xFFFFFFFFu,
         static_cast<uint32_t>(kGrowingMax), 0},
        {"growing, one byte past", GrowingLayout(), kGrowingMax + 1, 0, true, "RF64", 0xFFFFFFFFu,
         0xFFFFFFFFu, 0xFFFFFFFFull + 1},
        {"growing, past with its chunks", GrowingLayout(), kGrowingMax - 8, 10, true, "RF64",
         0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFull + 2},
        {"RF64, counting chunks", Rf64Layout(), 1000, 200, true, "RF64", 0xFFFFFFFFu, 0xFFFFFFFFu,
         1274},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.layout.StatesSizes(c.dataBytes, c.chunkBytes), c.states);
        if (c.riffSize == 0) continue;  // a RIFF header that cannot count them is not written
        OutputLayout::HeaderBuffer b{};
        c.layout.WriteHeader(b.data(), {2, 48000}, 0, 0);
        c.layout.SetSizes(b.data(), c.dataBytes, c.dataBytes / 8, c.chunkBytes);
        const std::vector<uint8_t> h(b.begin(), b.begin() + c.layout.HeaderBytes());
        EXPECT_EQ(std::string(h.begin(), h.begin() + 4), c.riffId);
        EXPECT_EQ(Read32(h, 4), c.riffSize);
        EXPECT_EQ(Read32(h, static_cast<int>(h.size()) - 4), c.dataSize);
        if (c.ds64Riff == 0) continue;
        EXPECT_EQ(kit::Le64(h, 20), c.ds64Riff);
        EXPECT_EQ(kit::Le64(h, 28), c.dataBytes);
        EXPECT_EQ(kit::Le64(h, 36), c.dataBytes / 8);
    }
}

// The growing form is RIFF with a JUNK chunk where RF64 has ds64, and becomes RF64's
// header byte for byte: a reader of either finds the fmt and data chunks where they were.
TEST(GrowingLayout, IsRiffWithJunkThenRf64ByteForByte) {
    OutputLayout::HeaderBuffer h{};
    const OutputLayout& growing = GrowingLayout();
    growing.WriteHeader(h.data(), {4, 96000}, 0x1000, 0x100);
    ASSERT_EQ(growing.HeaderBytes(), 82u);
    EXPECT_EQ(Hex(h.data(), growing.HeaderBytes()),
              // "RIFF", 0x1000 + 74, "WAVE", "JUNK", 28
              "52 49 46 46 4A 10 00 00 57 41 56 45 4A 55 4E 4B 1C 00 00 00 "
              // 28 zeros
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 "
              // "fmt ", 18, PCM, 4 channels, 96000, 1536000 bytes/s, align 16, 32 bits, 0
              "66 6D 74 20 12 00 00 00 01 00 04 00 00 77 01 00 00 70 17 00 10 00 20 00 00 00 "
              // "data", 0x1000
              "64 61 74 61 00 10 00 00");
    OutputLayout::HeaderBuffer rf64{};
    Rf64Layout().WriteHeader(rf64.data(), {4, 96000}, 0x100000010ull, 0x10000001ull);
    growing.SetSizes(h.data(), 0x100000010ull, 0x10000001ull, 0);
    EXPECT_EQ(Hex(h.data(), 82), Hex(rf64.data(), 82));
}

}  // namespace
