// The NEON kernels, for 64-bit ARM (where NEON is always there) and 32-bit ARM (where the
// dispatch runs them only if the CPU reports NEON). NEON loads and stores structures: a load
// can split interleaved samples into one register per byte or per channel, and a store can
// interleave registers back, so most of the work is the loads and stores themselves.
#include "conv/Kernels.h"

#if CONV_NEON_KERNELS

#include <arm_neon.h>

// On 32-bit ARM the rest of the program is built for CPUs without NEON: only the functions
// marked here may use it.
#if defined(__arm__) && !defined(__ARM_NEON)
#define CONV_NEON __attribute__((target("fpu=neon")))
#else
#define CONV_NEON
#endif

namespace conv {

namespace {

// Thirty-two 24-bit samples (96 input bytes) per group: each load splits sixteen samples
// into their low, middle and top bytes; each store interleaves a zero byte under them.
CONV_NEON size_t S32From24(uint8_t* buffer, size_t samples) {
    size_t k = samples;
    const uint8x16_t zero = vdupq_n_u8(0);
    for (; k >= 32; k -= 32) {
        const uint8_t* in = buffer + 3 * (k - 32);
        uint8_t* out = buffer + 4 * (k - 32);
        const uint8x16x3_t a = vld3q_u8(in);
        const uint8x16x3_t b = vld3q_u8(in + 48);
        vst4q_u8(out, uint8x16x4_t{{zero, a.val[0], a.val[1], a.val[2]}});
        vst4q_u8(out + 64, uint8x16x4_t{{zero, b.val[0], b.val[1], b.val[2]}});
    }
    return k;
}

// Thirty-two 16-bit samples (64 input bytes) per group, the same way with two zero bytes.
CONV_NEON size_t S32From16(uint8_t* buffer, size_t samples) {
    size_t k = samples;
    const uint8x16_t zero = vdupq_n_u8(0);
    for (; k >= 32; k -= 32) {
        const uint8_t* in = buffer + 2 * (k - 32);
        uint8_t* out = buffer + 4 * (k - 32);
        const uint8x16x2_t a = vld2q_u8(in);
        const uint8x16x2_t b = vld2q_u8(in + 32);
        vst4q_u8(out, uint8x16x4_t{{zero, zero, a.val[0], a.val[1]}});
        vst4q_u8(out + 64, uint8x16x4_t{{zero, zero, b.val[0], b.val[1]}});
    }
    return k;
}

// The four-channel kernels work on one register of four frames' widened left samples WL
// and one of their right samples WR (the input in the upper bytes of each 32-bit lane).
// Both are even, so the halving add gives (WL >> 1) + (WR >> 1), the exact mean; the
// saturating negation turns the one mean that overflows, -2^31, into 2^31 - 1. The sources
// of channels 3 and 4 are template parameters, chosen when the kernel is built.
struct FourFrames {
    uint32x4_t left;
    uint32x4_t right;
};

template <Ch34Source S>
CONV_NEON inline uint32x4_t SourceLanes(FourFrames f) {
    if constexpr (S == Ch34Source::Left) {
        return f.left;
    } else if constexpr (S == Ch34Source::Right) {
        return f.right;
    } else {
        const int32x4_t mono =
            vhaddq_s32(vreinterpretq_s32_u32(f.left), vreinterpretq_s32_u32(f.right));
        if constexpr (S == Ch34Source::Mono) return vreinterpretq_u32_s32(mono);
        if constexpr (S == Ch34Source::NegatedMono) return vreinterpretq_u32_s32(vqnegq_s32(mono));
    }
}

// One store interleaves the four channel registers into four 16-byte frames.
template <Ch34Source C3, Ch34Source C4, bool Zero>
CONV_NEON inline void StoreFourFrames(uint8_t* out, FourFrames f) {
    const uint32x4_t zero = vdupq_n_u32(0);
    const uint32x4x4_t channels = {
        {Zero ? zero : f.left, Zero ? zero : f.right, SourceLanes<C3>(f), SourceLanes<C4>(f)}};
    vst4q_u32(reinterpret_cast<uint32_t*>(out), channels);
}

// Table-lookup indexes that gather the widened left (channel 0) or right (1) samples of
// `Frames` frames, from `first` on, out of packed 24-bit frames (6 bytes each): per lane the
// out-of-table index 255, which gives the zero low byte, then the sample's three bytes.
// `place` says where a byte of the group sits in the lookup table.
template <int Frames>
struct Gather {
    uint8_t index[4 * Frames];
};

template <int Frames>
constexpr Gather<Frames> GatherOf(int first, int channel, int (*place)(int byte)) {
    Gather<Frames> g{};
    for (int f = 0; f < Frames; ++f) {
        g.index[4 * f] = 255;
        for (int b = 0; b < 3; ++b)
            g.index[4 * f + 1 + b] = static_cast<uint8_t>(place(6 * (first + f) + 3 * channel + b));
    }
    return g;
}

#if defined(__aarch64__)
// Four frames per lookup, from the 48 bytes of eight frames in three registers, in order.
constexpr int InOrder(int byte) { return byte; }
#else
// Two frames per lookup, from the 24 bytes of four frames as vld3 splits them: every third
// byte into each of three 8-byte registers, which then form the table as they are.
constexpr int AfterSplit(int byte) { return byte % 3 * 8 + byte / 3; }

// Four lanes, two from each lookup.
CONV_NEON inline uint32x4_t Lookup(const uint8x8x3_t& table, uint8x8_t low, uint8x8_t high) {
    return vreinterpretq_u32_u8(vcombine_u8(vtbl3_u8(table, low), vtbl3_u8(table, high)));
}
#endif

// Eight frames (48 input bytes) per group, widened by table lookups.
struct FourCh24 {
    template <Ch34Source C3, Ch34Source C4, bool Zero>
    CONV_NEON static size_t Run(uint8_t* buffer, size_t frames) {
        size_t k = frames;
#if defined(__aarch64__)
        static constexpr Gather<4> kGather[4] = {
            GatherOf<4>(0, 0, InOrder), GatherOf<4>(0, 1, InOrder), GatherOf<4>(4, 0, InOrder),
            GatherOf<4>(4, 1, InOrder)};
        const uint8x16_t left0 = vld1q_u8(kGather[0].index);
        const uint8x16_t right0 = vld1q_u8(kGather[1].index);
        const uint8x16_t left1 = vld1q_u8(kGather[2].index);
        const uint8x16_t right1 = vld1q_u8(kGather[3].index);
        for (; k >= 8; k -= 8) {
            const uint8_t* in = buffer + 6 * (k - 8);
            uint8_t* out = buffer + 16 * (k - 8);
            const uint8x16x3_t table = vld1q_u8_x3(in);
            const FourFrames f0 = {vreinterpretq_u32_u8(vqtbl3q_u8(table, left0)),
                                   vreinterpretq_u32_u8(vqtbl3q_u8(table, right0))};
            const FourFrames f1 = {vreinterpretq_u32_u8(vqtbl3q_u8(table, left1)),
                                   vreinterpretq_u32_u8(vqtbl3q_u8(table, right1))};
            StoreFourFrames<C3, C4, Zero>(out, f0);
            StoreFourFrames<C3, C4, Zero>(out + 64, f1);
        }
#else
        static constexpr Gather<2> kGather[4] = {
            GatherOf<2>(0, 0, AfterSplit), GatherOf<2>(2, 0, AfterSplit),
            GatherOf<2>(0, 1, AfterSplit), GatherOf<2>(2, 1, AfterSplit)};
        const uint8x8_t left01 = vld1_u8(kGather[0].index);
        const uint8x8_t left23 = vld1_u8(kGather[1].index);
        const uint8x8_t right01 = vld1_u8(kGather[2].index);
        const uint8x8_t right23 = vld1_u8(kGather[3].index);
        for (; k >= 8; k -= 8) {
            const uint8_t* in = buffer + 6 * (k - 8);
            uint8_t* out = buffer + 16 * (k - 8);
            const uint8x8x3_t t0 = vld3_u8(in);
            const uint8x8x3_t t1 = vld3_u8(in + 24);
            const FourFrames f0 = {Lookup(t0, left01, left23), Lookup(t0, right01, right23)};
            const FourFrames f1 = {Lookup(t1, left01, left23), Lookup(t1, right01, right23)};
            StoreFourFrames<C3, C4, Zero>(out, f0);
            StoreFourFrames<C3, C4, Zero>(out + 64, f1);
        }
#endif
        return k;
    }
};

// Eight frames (32 input bytes, one load that splits left from right) per group; the
// widening shift puts each sample in the upper half of its lane.
struct FourCh16 {
    template <Ch34Source C3, Ch34Source C4, bool Zero>
    CONV_NEON static size_t Run(uint8_t* buffer, size_t frames) {
        size_t k = frames;
        for (; k >= 8; k -= 8) {
            const uint8_t* in = buffer + 4 * (k - 8);
            uint8_t* out = buffer + 16 * (k - 8);
            const uint16x8x2_t lr = vld2q_u16(reinterpret_cast<const uint16_t*>(in));
            const FourFrames f0 = {vshll_n_u16(vget_low_u16(lr.val[0]), 16),
                                   vshll_n_u16(vget_low_u16(lr.val[1]), 16)};
            const FourFrames f1 = {vshll_n_u16(vget_high_u16(lr.val[0]), 16),
                                   vshll_n_u16(vget_high_u16(lr.val[1]), 16)};
            StoreFourFrames<C3, C4, Zero>(out, f0);
            StoreFourFrames<C3, C4, Zero>(out + 64, f1);
        }
        return k;
    }
};

}  // namespace

constinit const KernelSet kNeonKernels = {
    .name = "neon",
    .narrower = &kPortableKernels,
    .s32From24 = S32From24,
    .s32From16 = S32From16,
    .fourCh24 = FourChKernelsOf<FourCh24>(),
    .fourCh16 = FourChKernelsOf<FourCh16>(),
    .fourCh32 = {},  // the portable set's
};

}  // namespace conv

#endif  // CONV_NEON_KERNELS
