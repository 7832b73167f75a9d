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

}  // namespace
