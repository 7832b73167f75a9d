// Frames widened by silent channels in place: each frame's samples first, zeros after them,
// for every count of channels that a conversion writes and more; no other byte touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "conv/ChannelSpread.h"

namespace {

TEST(SpreadToChannels, PutsEachFramesSamplesFirstAndZerosAfterThem) {
    struct Case {
        size_t frames;
        int from, to;
    };
    const Case cases[] = {{0, 2, 8},  {1, 1, 2}, {5, 2, 2},     {7, 2, 8},
                          {33, 4, 8}, {3, 4, 5}, {1000, 6, 32}, {9, 1, 32}};
    for (const Case& c : cases) {
        const size_t inBytes = c.frames * c.from * 4;
        const size_t outBytes = c.frames * c.to * 4;
        // Bytes past what the output needs, which must stay as they are.
        std::vector<uint8_t> buffer(outBytes + 16, 0xEE);
        for (size_t i = 0; i < inBytes; ++i) buffer[i] = static_cast<uint8_t>(1 + i % 251);
        std::vector<uint8_t> expected(outBytes + 16, 0xEE);
        for (size_t f = 0; f < c.frames; ++f)
            for (size_t b = 0; b < static_cast<size_t>(c.to) * 4; ++b)
                expected[f * c.to * 4 + b] =
                    b < static_cast<size_t>(c.from) * 4
                        ? static_cast<uint8_t>(1 + (f * c.from * 4 + b) % 251)
                        : 0;
        ASSERT_TRUE(conv::SpreadToChannels(buffer.data(), c.frames, c.from, c.to));
        EXPECT_EQ(buffer, expected) << c.frames << " frames, " << c.from << " to " << c.to;
    }
}

TEST(SpreadToChannels, RefusesFewerChannelsOrNoneAndLeavesTheBuffer) {
    for (const auto& [from, to] : {std::pair{4, 2}, std::pair{2, 1}, std::pair{0, 4}}) {
        std::vector<uint8_t> buffer(64, 0x5A);
        EXPECT_FALSE(conv::SpreadToChannels(buffer.data(), 2, from, to)) << from << " to " << to;
        EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0x5A));
    }
}

}  // namespace
