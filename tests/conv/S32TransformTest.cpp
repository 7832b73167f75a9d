#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ByteHelpers.h"
#include "conv/S32Transform.h"

namespace {

using conv_test::Bytes;
using conv_test::Hex;

using Way = conv_test::Way<std::function<void(uint8_t*, size_t, int)>>;

// The reference, the dispatching entry point and every kernel set.
std::vector<Way> AllWays() {
    std::vector<Way> all = {{"Reference", nullptr, conv::ExpandToS32Reference},
                            {"Dispatched", nullptr, conv::ExpandToS32}};
    for (const conv::KernelSet* set : conv_test::AllKernelSets()) {
        all.push_back({conv::NameOf(*set), set, [set](uint8_t* b, size_t n, int w) {
                           conv::ExpandToS32Using(*set, b, n, w);
                       }});
    }
    return all;
}

class ExpandToS32 : public ::testing::TestWithParam<Way> {};

TEST_P(ExpandToS32, PutsInputBytesOnTopOfZeroLowBytes) {
    const Way& way = GetParam();
    CONV_SKIP_UNLESS_RUNS_HERE(way.set);
    struct Case {
        int width;
        Bytes in;
        Bytes out;
    };
    const Case cases[] = {
        {3,
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09},
         {0x00, 0x01, 0x02, 0x03, 0x00, 0x04, 0x05, 0x06, 0x00, 0x07, 0x08, 0x09}},
        {2, {0x01, 0x02, 0x03, 0x04}, {0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x03, 0x04}},
        {3, {0xAA, 0xBB, 0xCC}, {0x00, 0xAA, 0xBB, 0xCC}},
        {3, {0x00, 0x00, 0x80}, {0x00, 0x00, 0x00, 0x80}},
        {2, {0xFF, 0x7F}, {0x00, 0x00, 0xFF, 0x7F}},
        {3, {}, {}},
        // 32-bit samples are their own output.
        {4,
         {0x01, 0x02, 0x03, 0x84, 0xFF, 0x00, 0x7F, 0x80},
         {0x01, 0x02, 0x03, 0x84, 0xFF, 0x00, 0x7F, 0x80}},
    };
    for (const Case& c : cases) {
        const size_t n = c.in.size() / c.width;
        // The buffer holds the output size plus a guard the expansion must not touch.
        Bytes buffer(c.out.size() + 4, 0xEE);
        std::copy(c.in.begin(), c.in.end(), buffer.begin());
        way.run(buffer.data(), n, c.width);
        Bytes expected = c.out;
        expected.insert(expected.end(), 4, 0xEE);
        EXPECT_EQ(Hex(buffer), Hex(expected)) << "input " << Hex(c.in);
    }
}

// A long run of the same sample comes out the same in every position, which covers every
// group position and what each set leaves to the narrower one.
TEST_P(ExpandToS32, EverySampleOfARunComesOutAlike) {
    const Way& way = GetParam();
    CONV_SKIP_UNLESS_RUNS_HERE(way.set);
    for (int width : {2, 3, 4}) {
        const size_t n = 77;
        const uint8_t sample[4] = {0x81, 0x42, 0xC3, 0x17};
        Bytes buffer(4 * n, 0xEE);
        for (size_t i = 0; i < n; ++i) std::copy(sample, sample + width, &buffer[width * i]);
        way.run(buffer.data(), n, width);
        const std::string one = width == 4   ? "81 42 C3 17"
                                : width == 3 ? "00 81 42 C3"
                                             : "00 00 81 42";
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(Hex(&buffer[4 * i], 4), one) << "width " << width << ", sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllWays, ExpandToS32, ::testing::ValuesIn(AllWays()), kit::ParamName);

class ExpandToS32Sets : public ::testing::TestWithParam<const conv::KernelSet*> {};

// Every set equals the reference on random data, for every length up to a few groups of
// every set, a full block, and a buffer that is not 16-byte aligned. The bytes of the
// buffer between the input and output size are random too, and a guard behind the output
// must survive.
TEST_P(ExpandToS32Sets, EqualsReferenceOnRandomData) {
    const conv::KernelSet* set = GetParam();
    CONV_SKIP_UNLESS_RUNS_HERE(set);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    lengths.push_back(65536);
    lengths.push_back(65536 + 29);
    constexpr size_t kGuard = 40;
    for (int width : {2, 3, 4}) {
        for (size_t n : lengths) {
            for (size_t offset : {size_t{0}, size_t{3}}) {
                if (offset && n > 200) continue;
                const Bytes original = conv_test::RandomBytes(offset + 4 * n + kGuard,
                                                              static_cast<uint32_t>(n * 7 + width));
                Bytes expected = original;
                Bytes actual = original;
                conv::ExpandToS32Reference(expected.data() + offset, n, width);
                conv::ExpandToS32Using(*set, actual.data() + offset, n, width);
                ASSERT_TRUE(expected == actual)
                    << "width " << width << ", " << n << " samples, offset " << offset;
            }
        }
    }
}

// What no transform takes is refused with the buffer untouched.
TEST(ExpandToS32Refusal, OtherWidths) {
    for (int width : {0, 1, 5}) {
        for (const auto& expand : {conv::ExpandToS32, conv::ExpandToS32Reference}) {
            Bytes buffer(32, 0x5A);
            EXPECT_FALSE(expand(buffer.data(), 2, width)) << "width " << width;
            EXPECT_EQ(buffer, Bytes(32, 0x5A)) << "width " << width;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllSets, ExpandToS32Sets, ::testing::ValuesIn(conv_test::AllKernelSets()),
                         conv_test::KernelSetName);

}  // namespace
