#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <tuple>

#include "ByteHelpers.h"
#include "conv/FourChannelTransform.h"

namespace {

using conv::ExpandPath;
using conv::FourChannelOptions;
using conv_test::Bytes;
using conv_test::Hex;

using Sample = std::array<uint8_t, 4>;
using Expander = std::function<void(uint8_t*, size_t, int, const FourChannelOptions&)>;

struct NamedExpander {
    std::string name;
    Expander run;
};

std::vector<NamedExpander> AllExpanders() {
    std::vector<NamedExpander> all = {{"Reference", conv::ExpandTo4chReference},
                                      {"Dispatched", conv::ExpandTo4ch}};
    for (ExpandPath p : conv_test::kAllPaths) {
        if (!conv::ExpandPathSupported(p)) continue;
        all.push_back(
            {conv_test::PathName(p), [p](uint8_t* b, size_t n, int w, const FourChannelOptions& o) {
                 conv::ExpandTo4chUsing(p, b, n, w, o);
             }});
    }
    return all;
}

// Mode values, including ones outside the named modes that mean Stereo.
const int kModes[] = {0, 1, 2, 3, -1, 4, 7};

// One input frame and the four 32-bit samples it can give: the widened left and right
// sample, the mono sample and the inverted mono sample.
struct FrameCase {
    int width;
    Bytes in;
    Sample left, right, mono, inverted;
};

const FrameCase kFrameCases[] = {
    // L = 1, R = 2
    {3,
     {0x01, 0x00, 0x00, 0x02, 0x00, 0x00},
     {0x00, 0x01, 0x00, 0x00},
     {0x00, 0x02, 0x00, 0x00},
     {0x80, 0x01, 0x00, 0x00},
     {0x80, 0xFE, 0xFF, 0xFF}},
    {2,
     {0x01, 0x00, 0x02, 0x00},
     {0x00, 0x00, 0x01, 0x00},
     {0x00, 0x00, 0x02, 0x00},
     {0x00, 0x80, 0x01, 0x00},
     {0x00, 0x80, 0xFE, 0xFF}},
    // L = 0x123456, R = -0x012346
    {3,
     {0x56, 0x34, 0x12, 0xBA, 0xDC, 0xFE},
     {0x00, 0x56, 0x34, 0x12},
     {0x00, 0xBA, 0xDC, 0xFE},
     {0x00, 0x88, 0x88, 0x08},
     {0x00, 0x78, 0x77, 0xF7}},
    // Both at negative full scale: the inverted sample saturates.
    {3,
     {0x00, 0x00, 0x80, 0x00, 0x00, 0x80},
     {0x00, 0x00, 0x00, 0x80},
     {0x00, 0x00, 0x00, 0x80},
     {0x00, 0x00, 0x00, 0x80},
     {0xFF, 0xFF, 0xFF, 0x7F}},
    {2,
     {0x00, 0x80, 0x00, 0x80},
     {0x00, 0x00, 0x00, 0x80},
     {0x00, 0x00, 0x00, 0x80},
     {0x00, 0x00, 0x00, 0x80},
     {0xFF, 0xFF, 0xFF, 0x7F}},
    // Both at positive full scale.
    {3,
     {0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x7F},
     {0x00, 0xFF, 0xFF, 0x7F},
     {0x00, 0xFF, 0xFF, 0x7F},
     {0x00, 0xFF, 0xFF, 0x7F},
     {0x00, 0x01, 0x00, 0x80}},
    {2,
     {0xFF, 0x7F, 0xFF, 0x7F},
     {0x00, 0x00, 0xFF, 0x7F},
     {0x00, 0x00, 0xFF, 0x7F},
     {0x00, 0x00, 0xFF, 0x7F},
     {0x00, 0x00, 0x01, 0x80}},
    // L = 1, R = -1: both mono samples are zero.
    {3,
     {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
     {0x00, 0x01, 0x00, 0x00},
     {0x00, 0xFF, 0xFF, 0xFF},
     {0x00, 0x00, 0x00, 0x00},
     {0x00, 0x00, 0x00, 0x00}},
    {2,
     {0x01, 0x00, 0xFF, 0xFF},
     {0x00, 0x00, 0x01, 0x00},
     {0x00, 0x00, 0xFF, 0xFF},
     {0x00, 0x00, 0x00, 0x00},
     {0x00, 0x00, 0x00, 0x00}},
    // Full-scale opposites: the sum is -1, an odd negative mean.
    {3,
     {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F},
     {0x00, 0x00, 0x00, 0x80},
     {0x00, 0xFF, 0xFF, 0x7F},
     {0x80, 0xFF, 0xFF, 0xFF},
     {0x80, 0x00, 0x00, 0x00}},
    {2,
     {0x00, 0x80, 0xFF, 0x7F},
     {0x00, 0x00, 0x00, 0x80},
     {0x00, 0x00, 0xFF, 0x7F},
     {0x00, 0x80, 0xFF, 0xFF},
     {0x00, 0x80, 0x00, 0x00}},
};

// The 16 output bytes of a frame case under the given options.
Bytes ExpectedFrame(const FrameCase& c, int mode, bool zeroCh12) {
    const Sample zero{};
    Sample ch[4] = {zeroCh12 ? zero : c.left, zeroCh12 ? zero : c.right, c.left, c.right};
    switch (mode) {
    case 1:
        ch[2] = c.mono;
        ch[3] = c.mono;
        break;
    case 2:
        ch[2] = c.mono;
        ch[3] = c.inverted;
        break;
    case 3:
        ch[2] = c.inverted;
        ch[3] = c.mono;
        break;
    default:
        break;
    }
    Bytes out;
    for (const Sample& s : ch) out.insert(out.end(), s.begin(), s.end());
    return out;
}

std::string Describe(const std::string& name, int mode, bool zero, const Bytes& in) {
    return name + ", mode " + std::to_string(mode) + (zero ? ", ch1/2 zero" : "") + ", input " +
           Hex(in);
}

// A run of one frame comes out as the table says in every position: the first frame, whose
// output covers its own input, the same as the ones in group positions and in the remainder.
TEST(ExpandTo4ch, EveryFrameOfARunMatchesTable) {
    for (const NamedExpander& e : AllExpanders()) {
        for (const FrameCase& c : kFrameCases) {
            for (int mode : kModes) {
                for (bool zero : {false, true}) {
                    const std::string expected = Hex(ExpectedFrame(c, mode, zero));
                    for (size_t n : {size_t{1}, size_t{21}}) {
                        Bytes buffer(16 * n + 8, 0xEE);
                        for (size_t f = 0; f < n; ++f) {
                            std::copy(c.in.begin(), c.in.end(), buffer.begin() + f * c.in.size());
                        }
                        e.run(buffer.data(), n, c.width, {zero, mode});
                        for (size_t f = 0; f < n; ++f) {
                            ASSERT_EQ(Hex(&buffer[16 * f], 16), expected)
                                << Describe(e.name, mode, zero, c.in) << ", frame " << f << " of "
                                << n;
                        }
                        ASSERT_EQ(Hex(&buffer[16 * n], 8), "EE EE EE EE EE EE EE EE")
                            << Describe(e.name, mode, zero, c.in);
                    }
                }
            }
        }
    }
}

// Different frames in one buffer come out in their order.
TEST(ExpandTo4ch, DifferentFramesComeOutInOrder) {
    for (const NamedExpander& e : AllExpanders()) {
        for (int width : {2, 3}) {
            std::vector<const FrameCase*> ofWidth;
            for (const FrameCase& c : kFrameCases) {
                if (c.width == width) ofWidth.push_back(&c);
            }
            // Three rounds through the cases, each starting one case later.
            std::vector<const FrameCase*> frames;
            for (size_t round = 0; round < 3; ++round) {
                for (size_t i = 0; i < ofWidth.size(); ++i) {
                    frames.push_back(ofWidth[(i + round) % ofWidth.size()]);
                }
            }
            for (int mode : kModes) {
                for (bool zero : {false, true}) {
                    Bytes buffer(16 * frames.size(), 0xEE);
                    for (size_t f = 0; f < frames.size(); ++f) {
                        std::copy(frames[f]->in.begin(), frames[f]->in.end(),
                                  buffer.begin() + f * 2 * width);
                    }
                    e.run(buffer.data(), frames.size(), width, {zero, mode});
                    for (size_t f = 0; f < frames.size(); ++f) {
                        ASSERT_EQ(Hex(&buffer[16 * f], 16),
                                  Hex(ExpectedFrame(*frames[f], mode, zero)))
                            << Describe(e.name, mode, zero, frames[f]->in) << ", frame " << f;
                    }
                }
            }
        }
    }
}

TEST(ExpandTo4ch, NoFramesLeaveTheBufferAlone) {
    for (const NamedExpander& e : AllExpanders()) {
        Bytes buffer(16, 0x5A);
        e.run(buffer.data(), 0, 3, {true, 1});
        EXPECT_EQ(buffer, Bytes(16, 0x5A)) << e.name;
    }
}

// Runs every supported path on a copy of `input` and compares it with the reference.
// `offset` moves the buffer's start off its allocation's alignment.
void ExpectPathsEqualReference(const Bytes& input, size_t frames, int width,
                               const FourChannelOptions& options, const std::string& what,
                               size_t offset = 0) {
    // Reused between calls: the exhaustive tests pass many large chunks.
    static Bytes expected;
    static Bytes actual;
    expected = input;
    conv::ExpandTo4chReference(expected.data() + offset, frames, width, options);
    for (ExpandPath p : conv_test::kAllPaths) {
        if (!conv::ExpandPathSupported(p)) continue;
        actual = input;
        conv::ExpandTo4chUsing(p, actual.data() + offset, frames, width, options);
        if (expected != actual) {
            size_t at = 0;
            while (expected[at] == actual[at]) ++at;
            const size_t frame = at < offset ? 0 : (at - offset) / 16;
            const size_t from = std::min(offset + 16 * frame, expected.size() - 16);
            FAIL() << conv_test::PathName(p) << ", " << what << ", mode " << options.ch34Mode
                   << (options.zeroCh12 ? ", ch1/2 zero" : "") << ": byte " << at << ", frame "
                   << frame << " gives " << Hex(&actual[from], 16) << ", reference "
                   << Hex(&expected[from], 16);
        }
    }
}

class ExpandTo4chEverySum : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

// The mono samples depend on L + R only, so every sum is tried, each through two ways of
// splitting it: the halves, and the split with one sample at full scale. Near the extremes
// these are the two possible splits.
TEST_P(ExpandTo4chEverySum, PathsEqualReference) {
    // Named one by one: `put` below captures `width`, and clang before 16 cannot capture a
    // structured binding.
    const int width = std::get<0>(GetParam());
    const int mode = std::get<1>(GetParam());
    const bool zero = std::get<2>(GetParam());
    const int64_t maxSample = width == 3 ? 8388607 : 32767;
    const int64_t minSample = -maxSample - 1;
    const int64_t lastSum = 2 * maxSample;
    constexpr size_t kChunkSums = 1 << 19;
    Bytes buffer;
    for (int64_t first = 2 * minSample; first <= lastSum; first += kChunkSums) {
        const int64_t last = std::min<int64_t>(first + kChunkSums - 1, lastSum);
        const size_t frames = static_cast<size_t>(last - first + 1) * 2;
        buffer.assign(16 * frames, 0);
        uint8_t* p = buffer.data();
        const auto put = [&](int64_t sample) {
            for (int i = 0; i < width; ++i) *p++ = static_cast<uint8_t>(sample >> (8 * i));
        };
        for (int64_t s = first; s <= last; ++s) {
            const int64_t half = s >> 1;
            put(half);
            put(s - half);
            const int64_t edge = std::min(maxSample, s - minSample);
            put(edge);
            put(s - edge);
        }
        ExpectPathsEqualReference(buffer, frames, width, {zero, mode},
                                  "sums from " + std::to_string(first));
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, ExpandTo4chEverySum,
                         ::testing::Combine(::testing::Values(2, 3), ::testing::Values(0, 1, 2, 3),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::to_string(8 * std::get<0>(info.param)) + "bit_mode" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "_zero12" : "");
                         });

// Random input of many lengths, with random bytes past the input and a guard past the
// output, at an aligned and an odd start.
TEST(ExpandTo4ch, PathsEqualReferenceOnRandomBuffers) {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 100; ++n) lengths.push_back(n);
    lengths.push_back(32768);
    lengths.push_back(32768 + 5);
    for (int width : {2, 3}) {
        for (size_t n : lengths) {
            for (size_t offset : {size_t{0}, size_t{5}}) {
                if (offset && n > 100) continue;
                const Bytes input = conv_test::RandomBytes(
                    offset + 16 * n + 24, static_cast<uint32_t>(n * 3 + width + offset));
                for (int mode : kModes) {
                    for (bool zero : {false, true}) {
                        ExpectPathsEqualReference(input, n, width, {zero, mode},
                                                  std::to_string(n) + " random frames of width " +
                                                      std::to_string(width) + " at offset " +
                                                      std::to_string(offset),
                                                  offset);
                        if (HasFailure()) return;
                    }
                }
            }
        }
    }
}

}  // namespace
