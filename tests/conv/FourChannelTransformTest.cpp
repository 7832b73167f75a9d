#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "ByteHelpers.h"
#include "conv/FourChannelTransform.h"

namespace {

using conv::Ch34Source;
using conv::FourChannelOptions;
using conv_test::Bytes;
using conv_test::Hex;

using Sample = std::array<uint8_t, 4>;
using Way = conv_test::Way<std::function<void(uint8_t*, size_t, int, const FourChannelOptions&)>>;

// The reference, the dispatching entry point and every kernel set.
std::vector<Way> AllWays() {
    std::vector<Way> all = {{"Reference", nullptr, conv::ExpandTo4chReference},
                            {"Dispatched", nullptr, conv::ExpandTo4ch}};
    for (const conv::KernelSet* set : conv_test::AllKernelSets()) {
        all.push_back({conv::NameOf(*set), set,
                       [set](uint8_t* b, size_t n, int w, const FourChannelOptions& o) {
                           conv::ExpandTo4chUsing(*set, b, n, w, o);
                       }});
    }
    return all;
}

// The row of the mode table that the combo box's item `mode` is, or nullptr.
const conv::Ch34ModeRow* RowOf(int mode) {
    if (mode < 0 || static_cast<size_t>(mode) >= std::size(conv::kCh34Modes)) return nullptr;
    return &conv::kCh34Modes[mode];
}

// Every item of the combo box (a row of the table), and values outside it, which mean left
// and right again.
std::vector<int> ModeValues() {
    std::vector<int> modes = {-1, 1000};
    for (size_t row = 0; row <= std::size(conv::kCh34Modes); ++row)
        modes.push_back(static_cast<int>(row));
    return modes;
}

// The options of the combo box's item `mode`.
FourChannelOptions Options(bool zero, int mode) { return {zero, conv::Ch34RowOfItem(mode)}; }

const std::vector<int> kModes = ModeValues();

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
    // 32-bit samples as they are; L = 0x12345678, R = -0x01234568: the mean of the even
    // samples.
    {4,
     {0x78, 0x56, 0x34, 0x12, 0x98, 0xBA, 0xDC, 0xFE},
     {0x78, 0x56, 0x34, 0x12},
     {0x98, 0xBA, 0xDC, 0xFE},
     {0x88, 0x88, 0x88, 0x08},
     {0x78, 0x77, 0x77, 0xF7}},
    // L = R = 1 and L = R = -1: the low bits take no part, as for the narrower widths.
    {4,
     {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},
     {0x01, 0x00, 0x00, 0x00},
     {0x01, 0x00, 0x00, 0x00},
     {0x00, 0x00, 0x00, 0x00},
     {0x00, 0x00, 0x00, 0x00}},
    {4,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     {0xFF, 0xFF, 0xFF, 0xFF},
     {0xFF, 0xFF, 0xFF, 0xFF},
     {0xFE, 0xFF, 0xFF, 0xFF},
     {0x02, 0x00, 0x00, 0x00}},
    // Both at negative full scale: the inverted sample saturates; both at positive full
    // scale.
    {4,
     {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80},
     {0x00, 0x00, 0x00, 0x80},
     {0x00, 0x00, 0x00, 0x80},
     {0x00, 0x00, 0x00, 0x80},
     {0xFF, 0xFF, 0xFF, 0x7F}},
    {4,
     {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F},
     {0xFF, 0xFF, 0xFF, 0x7F},
     {0xFF, 0xFF, 0xFF, 0x7F},
     {0xFE, 0xFF, 0xFF, 0x7F},
     {0x02, 0x00, 0x00, 0x80}},
};

// The 16 output bytes of a frame case under the given options: channels 3 and 4 as the
// mode's row of the table says.
Bytes ExpectedFrame(const FrameCase& c, int mode, bool zeroCh12) {
    const auto sampleOf = [&c](Ch34Source source) {
        switch (source) {
        case Ch34Source::Left:
            return c.left;
        case Ch34Source::Right:
            return c.right;
        case Ch34Source::Mono:
            return c.mono;
        case Ch34Source::NegatedMono:
            return c.inverted;
        }
        return Sample{};
    };
    const conv::Ch34ModeRow* row = RowOf(mode);
    const Sample zero{};
    const Sample ch[4] = {zeroCh12 ? zero : c.left, zeroCh12 ? zero : c.right,
                          row ? sampleOf(row->ch3) : c.left, row ? sampleOf(row->ch4) : c.right};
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
class ExpandTo4ch : public ::testing::TestWithParam<Way> {};

TEST_P(ExpandTo4ch, EveryFrameOfARunMatchesTable) {
    const Way& e = GetParam();
    CONV_SKIP_UNLESS_RUNS_HERE(e.set);
    {
        for (const FrameCase& c : kFrameCases) {
            for (int mode : kModes) {
                for (bool zero : {false, true}) {
                    const std::string expected = Hex(ExpectedFrame(c, mode, zero));
                    for (size_t n : {size_t{1}, size_t{21}}) {
                        Bytes buffer(16 * n + 8, 0xEE);
                        for (size_t f = 0; f < n; ++f) {
                            std::copy(c.in.begin(), c.in.end(), buffer.begin() + f * c.in.size());
                        }
                        e.run(buffer.data(), n, c.width, Options(zero, mode));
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
TEST_P(ExpandTo4ch, DifferentFramesComeOutInOrder) {
    const Way& e = GetParam();
    CONV_SKIP_UNLESS_RUNS_HERE(e.set);
    {
        for (int width : {2, 3, 4}) {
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
                    e.run(buffer.data(), frames.size(), width, Options(zero, mode));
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

TEST_P(ExpandTo4ch, NoFramesLeaveTheBufferAlone) {
    const Way& e = GetParam();
    CONV_SKIP_UNLESS_RUNS_HERE(e.set);
    for (int width : {2, 3, 4}) {
        Bytes buffer(16, 0x5A);
        e.run(buffer.data(), 0, width, {true, 1});
        EXPECT_EQ(buffer, Bytes(16, 0x5A)) << "width " << width;
    }
}

INSTANTIATE_TEST_SUITE_P(AllWays, ExpandTo4ch, ::testing::ValuesIn(AllWays()), kit::ParamName);

// What no kernel is built for is refused with the buffer untouched: a width other than 2, 3 or
// 4 bytes, and a row index past the table (a mode travels as its row, unchecked on the way).
TEST(ExpandTo4chRefusal, OtherWidthsAndRowsPastTheTable) {
    const struct {
        int width;
        size_t row;
    } cases[] = {{5, 0}, {1, 0}, {0, 0}, {3, std::size(conv::kCh34Modes)}, {2, SIZE_MAX}};
    for (const auto& c : cases) {
        for (const auto& expand : {conv::ExpandTo4ch, conv::ExpandTo4chReference}) {
            Bytes buffer(32, 0x5A);
            EXPECT_FALSE(expand(buffer.data(), 2, c.width, {false, c.row}))
                << "width " << c.width << ", row " << c.row;
            EXPECT_EQ(buffer, Bytes(32, 0x5A)) << "width " << c.width << ", row " << c.row;
        }
    }
}

// Runs `set` on a copy of `input` and compares it with the reference. `offset` moves the
// buffer's start off its allocation's alignment.
void ExpectSetEqualsReference(const conv::KernelSet& set, const Bytes& input, size_t frames,
                              int width, const FourChannelOptions& options, const std::string& what,
                              size_t offset = 0) {
    // Reused between calls: the tests of many inputs pass large buffers.
    static Bytes expected;
    static Bytes actual;
    expected = input;
    conv::ExpandTo4chReference(expected.data() + offset, frames, width, options);
    actual = input;
    conv::ExpandTo4chUsing(set, actual.data() + offset, frames, width, options);
    if (expected != actual) {
        size_t at = 0;
        while (expected[at] == actual[at]) ++at;
        const size_t frame = at < offset ? 0 : (at - offset) / 16;
        const size_t from = std::min(offset + 16 * frame, expected.size() - 16);
        FAIL() << what << ", mode " << options.ch34Row << (options.zeroCh12 ? ", ch1/2 zero" : "")
               << ": byte " << at << ", frame " << frame << " gives " << Hex(&actual[from], 16)
               << ", reference " << Hex(&expected[from], 16);
    }
}

// Kernel set, sample width, row of the mode table, channels 1 and 2 silent.
using SumCase = std::tuple<const conv::KernelSet*, int, size_t, bool>;

// Left and right samples, one frame each.
using SamplePairs = std::vector<std::pair<int64_t, int64_t>>;

struct PairClass {
    std::string name;
    SamplePairs pairs;
};

// Each sum through two ways of splitting it: the halves, and the split with one sample at
// full scale. Near the extremes these are the two possible splits.
void AddSplits(SamplePairs& pairs, int64_t sum, int64_t minSample, int64_t maxSample) {
    const int64_t half = sum >> 1;
    pairs.emplace_back(half, sum - half);
    const int64_t edge = std::min(maxSample, sum - minSample);
    pairs.emplace_back(edge, sum - edge);
}

// The inputs on which a kernel set can differ from the reference. On the widened samples WL
// and WR (the input in the upper bytes of a 32-bit lane) the mono sample is
// (WL >> 1) + (WR >> 1), which is the reference's mean exactly (of the even samples, for
// 32-bit ones: no input needs rounding), and its negation saturates for one sum alone, so a
// kernel's fault shows in one of these classes:
// - the saturation and the sign changes, at the ends of the range and at zero: every sum
//   within 4096 of them;
// - a carry, shift or sign between the lane's bytes or 16-bit halves, which depends on the
//   sum's bits: every sum of 16-bit samples, and for 24- and 32-bit ones a stride of 509 or
//   65537 (odd) through the 2^25 or 2^33 sums, which gives each value of the sum's low 16
//   bits once or twice while its upper bits go across the range;
// - a carry that runs along a whole sample: every pair of samples from 0, -1, +-2^k and
//   +-(2^k - 1), the extremes among them;
// - and random pairs, for the splits of a sum other than the two tried above.
std::vector<PairClass> PairClasses(int width) {
    const int64_t maxSample = (int64_t{1} << (8 * width - 1)) - 1;
    const int64_t minSample = -maxSample - 1;
    const int64_t firstSum = 2 * minSample;
    const int64_t lastSum = 2 * maxSample;
    std::vector<PairClass> classes;

    PairClass edges{"sums within 4096 of the extremes and of zero", {}};
    for (const int64_t centre : {firstSum, int64_t{0}, lastSum}) {
        for (int64_t s = std::max(firstSum, centre - 4096); s <= std::min(lastSum, centre + 4096);
             ++s)
            AddSplits(edges.pairs, s, minSample, maxSample);
    }
    classes.push_back(std::move(edges));

    const int64_t stride = width == 4 ? 65537 : width == 3 ? 509 : 1;
    PairClass sums{stride == 1 ? "every sum" : "every " + std::to_string(stride) + "th sum", {}};
    for (int64_t s = firstSum; s <= lastSum; s += stride)
        AddSplits(sums.pairs, s, minSample, maxSample);
    classes.push_back(std::move(sums));

    std::vector<int64_t> chainEnds = {0, -1};
    for (int k = 1; k < 8 * width; ++k) {
        const int64_t power = int64_t{1} << k;
        chainEnds.insert(chainEnds.end(), {power - 1, -power, 1 - power});
        if (power <= maxSample) chainEnds.push_back(power);
    }
    PairClass chains{"pairs of samples at carry-chain ends", {}};
    for (const int64_t l : chainEnds)
        for (const int64_t r : chainEnds) chains.pairs.emplace_back(l, r);
    classes.push_back(std::move(chains));

    PairClass random{"random pairs", {}};
    std::mt19937 rng(static_cast<uint32_t>(width));
    // The upper bits of a 32-bit draw, which every standard library gives alike.
    const auto sample = [&rng, width] {
        return int64_t{static_cast<int32_t>(rng())} >> (32 - 8 * width);
    };
    for (int i = 0; i < 65536; ++i) {
        const int64_t left = sample();
        random.pairs.emplace_back(left, sample());
    }
    classes.push_back(std::move(random));
    return classes;
}

// Stereo frames of `pairs` at the start of a buffer with room for their expansion.
Bytes FramesOf(const SamplePairs& pairs, int width) {
    Bytes buffer(16 * pairs.size(), 0);
    uint8_t* p = buffer.data();
    for (const auto& [left, right] : pairs) {
        for (const int64_t sample : {left, right}) {
            for (int i = 0; i < width; ++i) *p++ = static_cast<uint8_t>(sample >> (8 * i));
        }
    }
    return buffer;
}

class ExpandTo4chSums : public ::testing::TestWithParam<SumCase> {};

TEST_P(ExpandTo4chSums, SetEqualsReference) {
    const auto& [set, width, row, zero] = GetParam();
    CONV_SKIP_UNLESS_RUNS_HERE(set);
    static const std::vector<PairClass> kClasses16 = PairClasses(2);
    static const std::vector<PairClass> kClasses24 = PairClasses(3);
    static const std::vector<PairClass> kClasses32 = PairClasses(4);
    for (const PairClass& c : width == 4 ? kClasses32 : width == 3 ? kClasses24 : kClasses16) {
        ExpectSetEqualsReference(*set, FramesOf(c.pairs, width), c.pairs.size(), width,
                                 Options(zero, static_cast<int>(row)), c.name);
        if (HasFailure()) return;
    }
}

// The name of a mode row in test names: its command-line word with letters and digits only.
std::string RowName(size_t row) {
    std::string name;
    for (const char* c = conv::kCh34Modes[row].cliWord; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, ExpandTo4chSums,
    ::testing::Combine(::testing::ValuesIn(conv_test::AllKernelSets()), ::testing::Values(2, 3, 4),
                       ::testing::Range(size_t{0}, std::size(conv::kCh34Modes)), ::testing::Bool()),
    [](const auto& info) {
        return std::string(conv::NameOf(*std::get<0>(info.param))) + "_" +
               std::to_string(8 * std::get<1>(info.param)) + "bit_" +
               RowName(std::get<2>(info.param)) + (std::get<3>(info.param) ? "_zero12" : "");
    });

// A 16- or 24-bit input widened to 32 bits by hand (its bytes on top of zero low bytes)
// converts to exactly the output of the input itself, in every mode, through the reference
// and every set, on the classes of inputs above.
class ExpandTo4chWidened : public ::testing::TestWithParam<SumCase> {};

TEST_P(ExpandTo4chWidened, EqualsTheNarrowerInput) {
    const auto& [set, width, row, zero] = GetParam();
    CONV_SKIP_UNLESS_RUNS_HERE(set);
    const FourChannelOptions options = Options(zero, static_cast<int>(row));
    const int shift = 8 * (4 - width);
    for (const PairClass& c : PairClasses(width)) {
        SamplePairs widenedPairs;
        for (const auto& [left, right] : c.pairs)
            widenedPairs.emplace_back(left * (int64_t{1} << shift), right * (int64_t{1} << shift));
        Bytes narrow = FramesOf(c.pairs, width);
        Bytes widened = FramesOf(widenedPairs, 4);
        Bytes narrowReference = narrow;
        Bytes widenedReference = widened;
        conv::ExpandTo4chUsing(*set, narrow.data(), c.pairs.size(), width, options);
        conv::ExpandTo4chUsing(*set, widened.data(), c.pairs.size(), 4, options);
        conv::ExpandTo4chReference(narrowReference.data(), c.pairs.size(), width, options);
        conv::ExpandTo4chReference(widenedReference.data(), c.pairs.size(), 4, options);
        ASSERT_TRUE(widened == narrow) << c.name << ", through the set";
        ASSERT_TRUE(widenedReference == narrowReference) << c.name << ", through the reference";
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, ExpandTo4chWidened,
    ::testing::Combine(::testing::ValuesIn(conv_test::AllKernelSets()), ::testing::Values(2, 3),
                       ::testing::Range(size_t{0}, std::size(conv::kCh34Modes)), ::testing::Bool()),
    [](const auto& info) {
        return std::string(conv::NameOf(*std::get<0>(info.param))) + "_" +
               std::to_string(8 * std::get<1>(info.param)) + "bit_" +
               RowName(std::get<2>(info.param)) + (std::get<3>(info.param) ? "_zero12" : "");
    });

// Random input of many lengths, with random bytes past the input and a guard past the
// output, at an aligned and an odd start.
class ExpandTo4chSets : public ::testing::TestWithParam<const conv::KernelSet*> {};

TEST_P(ExpandTo4chSets, EqualsReferenceOnRandomBuffers) {
    const conv::KernelSet* set = GetParam();
    CONV_SKIP_UNLESS_RUNS_HERE(set);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 100; ++n) lengths.push_back(n);
    lengths.push_back(32768);
    lengths.push_back(32768 + 5);
    for (int width : {2, 3, 4}) {
        for (size_t n : lengths) {
            for (size_t offset : {size_t{0}, size_t{5}}) {
                if (offset && n > 100) continue;
                const Bytes input = conv_test::RandomBytes(
                    offset + 16 * n + 24, static_cast<uint32_t>(n * 3 + width + offset));
                for (int mode : kModes) {
                    for (bool zero : {false, true}) {
                        ExpectSetEqualsReference(*set, input, n, width, Options(zero, mode),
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

INSTANTIATE_TEST_SUITE_P(AllSets, ExpandTo4chSets, ::testing::ValuesIn(conv_test::AllKernelSets()),
                         conv_test::KernelSetName);

}  // namespace
