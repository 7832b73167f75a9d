// The SSSE3 kernels: 16-byte registers and the byte shuffle. Each function carries the
// target attribute, so that nothing else in the program is built for SSSE3.
#include "conv/Kernels.h"

#if CONV_X86_KERNELS

#include <immintrin.h>

namespace conv {

namespace {

// Four packed 24-bit samples in the low 12 bytes become four 32-bit samples.
__attribute__((target("ssse3"))) inline __m128i Widen24x4(__m128i v) {
    const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    return _mm_shuffle_epi8(v, spread);
}

// Sixteen 24-bit samples (three 16-byte loads) per group.
__attribute__((target("ssse3"))) size_t S32From24(uint8_t* buffer, size_t samples) {
    size_t k = samples;
    for (; k >= 16; k -= 16) {
        const uint8_t* in = buffer + 3 * (k - 16);
        uint8_t* out = buffer + 4 * (k - 16);
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        // Input bytes 0..11, 12..23, 24..35, 36..47 at the bottom of a register each.
        const __m128i c1 = _mm_alignr_epi8(v1, v0, 12);
        const __m128i c2 = _mm_alignr_epi8(v2, v1, 8);
        const __m128i c3 = _mm_srli_si128(v2, 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Widen24x4(v0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), Widen24x4(c1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), Widen24x4(c2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), Widen24x4(c3));
    }
    return k;
}

// Sixteen 16-bit samples (two 16-byte loads) per group; interleaving with zero words puts
// each sample in the upper half of a 32-bit lane.
__attribute__((target("ssse3"))) size_t S32From16(uint8_t* buffer, size_t samples) {
    size_t k = samples;
    const __m128i zero = _mm_setzero_si128();
    for (; k >= 16; k -= 16) {
        const uint8_t* in = buffer + 2 * (k - 16);
        uint8_t* out = buffer + 4 * (k - 16);
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(zero, v0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(zero, v0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(zero, v1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(zero, v1));
    }
    return k;
}

// The four-channel kernels work on two frames' widened samples x = [WL0, WR0, WL1, WR1]
// (the input in the upper bytes of each 32-bit lane). On that scale the mean of left and
// right is (WL >> 1) + (WR >> 1), exact and within range; its negation only overflows for
// two negative full-scale samples, where it saturates to 2147483647. The sources of
// channels 3 and 4 are template parameters, so every choice below is made when the kernel
// is built and the per-frame work has no branches.

// [S3(f0), S4(f0), S3(f1), S4(f1)]: what channels 3 and 4 carry in the two frames.
template <Ch34Source C3, Ch34Source C4>
__attribute__((target("ssse3"))) inline __m128i Channels34(__m128i x) {
    constexpr bool kInput3 = IsInputChannel(C3);
    constexpr bool kInput4 = IsInputChannel(C4);
    __m128i inputs = x;
    __m128i mixes = x;
    if constexpr (kInput3 || kInput4) {
        // Lane 0 or 1 of each frame; the lane of a mixed channel does not matter, so it is
        // the one that keeps Left, Right an identity.
        constexpr int i3 = C3 == Ch34Source::Right ? 1 : 0;
        constexpr int i4 = C4 == Ch34Source::Left ? 0 : 1;
        constexpr int kPick = i3 | i4 << 2 | (2 + i3) << 4 | (2 + i4) << 6;
        if constexpr (kPick != _MM_SHUFFLE(3, 2, 1, 0)) inputs = _mm_shuffle_epi32(x, kPick);
    }
    if constexpr (!kInput3 || !kInput4) {
        const __m128i half = _mm_srai_epi32(x, 1);
        // [M0, M0, M1, M1]
        mixes = _mm_add_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
        constexpr bool kNeg3 = C3 == Ch34Source::NegatedMono;
        constexpr bool kNeg4 = C4 == Ch34Source::NegatedMono;
        if constexpr (kNeg3 || kNeg4) {
            // The sign negates the lanes to negate; -(-2^31) wraps to -2^31, and the
            // equality mask (-1) on exactly those lanes turns it into 2^31 - 1. The other
            // lanes compare with 1, which a mono sample (a multiple of 128) never is.
            const __m128i sign =
                _mm_setr_epi32(kNeg3 ? -1 : 1, kNeg4 ? -1 : 1, kNeg3 ? -1 : 1, kNeg4 ? -1 : 1);
            const __m128i wrapAt = _mm_setr_epi32(kNeg3 ? INT32_MIN : 1, kNeg4 ? INT32_MIN : 1,
                                                  kNeg3 ? INT32_MIN : 1, kNeg4 ? INT32_MIN : 1);
            mixes = _mm_add_epi32(_mm_sign_epi32(mixes, sign), _mm_cmpeq_epi32(mixes, wrapAt));
        }
    }
    if constexpr (kInput3 && kInput4) {
        return inputs;
    } else if constexpr (!kInput3 && !kInput4) {
        return mixes;
    } else {
        const __m128i takeInput =
            _mm_setr_epi32(kInput3 ? -1 : 0, kInput4 ? -1 : 0, kInput3 ? -1 : 0, kInput4 ? -1 : 0);
        return _mm_or_si128(_mm_and_si128(takeInput, inputs), _mm_andnot_si128(takeInput, mixes));
    }
}

// Two frames' widened samples x become the two 16-byte output frames.
template <Ch34Source C3, Ch34Source C4, bool Zero>
__attribute__((target("ssse3"))) inline void StoreTwoFrames(uint8_t* out, __m128i x) {
    const __m128i front = Zero ? _mm_setzero_si128() : x;
    const __m128i back = Channels34<C3, C4>(x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(front, back));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi64(front, back));
}

// Eight frames (48 input bytes, three loads) per group.
struct FourCh24 {
    template <Ch34Source C3, Ch34Source C4, bool Zero>
    __attribute__((target("ssse3"))) static size_t Run(uint8_t* buffer, size_t frames) {
        size_t k = frames;
        for (; k >= 8; k -= 8) {
            const uint8_t* in = buffer + 6 * (k - 8);
            uint8_t* out = buffer + 16 * (k - 8);
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
            const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
            const __m128i x0 = Widen24x4(v0);
            const __m128i x1 = Widen24x4(_mm_alignr_epi8(v1, v0, 12));
            const __m128i x2 = Widen24x4(_mm_alignr_epi8(v2, v1, 8));
            const __m128i x3 = Widen24x4(_mm_srli_si128(v2, 4));
            StoreTwoFrames<C3, C4, Zero>(out, x0);
            StoreTwoFrames<C3, C4, Zero>(out + 32, x1);
            StoreTwoFrames<C3, C4, Zero>(out + 64, x2);
            StoreTwoFrames<C3, C4, Zero>(out + 96, x3);
        }
        return k;
    }
};

// Eight frames (32 input bytes, two loads) per group; interleaving with zero words widens.
struct FourCh16 {
    template <Ch34Source C3, Ch34Source C4, bool Zero>
    __attribute__((target("ssse3"))) static size_t Run(uint8_t* buffer, size_t frames) {
        size_t k = frames;
        const __m128i zero = _mm_setzero_si128();
        for (; k >= 8; k -= 8) {
            const uint8_t* in = buffer + 4 * (k - 8);
            uint8_t* out = buffer + 16 * (k - 8);
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
            StoreTwoFrames<C3, C4, Zero>(out, _mm_unpacklo_epi16(zero, v0));
            StoreTwoFrames<C3, C4, Zero>(out + 32, _mm_unpackhi_epi16(zero, v0));
            StoreTwoFrames<C3, C4, Zero>(out + 64, _mm_unpacklo_epi16(zero, v1));
            StoreTwoFrames<C3, C4, Zero>(out + 96, _mm_unpackhi_epi16(zero, v1));
        }
        return k;
    }
};

}  // namespace

constinit const KernelSet kSsse3Kernels = {
    .name = "ssse3",
    .narrower = &kPortableKernels,
    .s32From24 = S32From24,
    .s32From16 = S32From16,
    .fourCh24 = FourChKernelsOf<FourCh24>(),
    .fourCh16 = FourChKernelsOf<FourCh16>(),
    .fourCh32 = {},  // the portable set's
};

}  // namespace conv

#endif  // CONV_X86_KERNELS
