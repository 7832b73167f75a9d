// The AVX2 kernels: 32-byte registers. Each function carries the target attribute, so that
// nothing else in the program is built for AVX2. What a group leaves in front goes to the
// SSSE3 kernels (every AVX2 CPU has SSSE3).
#include "conv/Kernels.h"

#if CONV_X86_KERNELS

#include <immintrin.h>

namespace conv {

namespace {

// Eight packed 24-bit samples, taken from the 32-bit lanes `lanes` of v (three lanes per
// half), become eight 32-bit samples.
__attribute__((target("avx2"))) inline __m256i Widen24x8(__m256i v, __m256i lanes) {
    const __m256i spread = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11,
                                            -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, lanes), spread);
}

// Thirty-two 24-bit samples (four 32-byte loads covering exactly the 96 input bytes).
__attribute__((target("avx2"))) size_t S32From24(uint8_t* buffer, size_t samples) {
    size_t k = samples;
    const __m256i front = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);  // bytes 0..23 of a load
    const __m256i back = _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0);   // bytes 8..31 of a load
    for (; k >= 32; k -= 32) {
        const uint8_t* in = buffer + 3 * (k - 32);
        uint8_t* out = buffer + 4 * (k - 32);
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 24));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 48));
        const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 64));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Widen24x8(v0, front));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), Widen24x8(v1, front));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), Widen24x8(v2, front));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 96), Widen24x8(v3, back));
    }
    return k;
}

// Thirty-two 16-bit samples (two 32-byte loads) per group. The 64-bit quarters are put in
// the order 0, 2, 1, 3 so that the in-lane interleave yields samples in order.
__attribute__((target("avx2"))) size_t S32From16(uint8_t* buffer, size_t samples) {
    size_t k = samples;
    const __m256i zero = _mm256_setzero_si256();
    for (; k >= 32; k -= 32) {
        const uint8_t* in = buffer + 2 * (k - 32);
        uint8_t* out = buffer + 4 * (k - 32);
        const __m256i v0 = _mm256_permute4x64_epi64(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), 0xD8);
        const __m256i v1 = _mm256_permute4x64_epi64(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_unpacklo_epi16(zero, v0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_unpackhi_epi16(zero, v0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_unpacklo_epi16(zero, v1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 96), _mm256_unpackhi_epi16(zero, v1));
    }
    return k;
}

// The four-channel kernels work on four frames' widened samples arranged as
// [f0, f2 | f1, f3] (frame = WL, WR; the input in the upper bytes of each 32-bit lane), so
// every 128-bit half holds two whole frames. The mean of left and right is
// (WL >> 1) + (WR >> 1), exact and within range; its negation only overflows for two
// negative full-scale samples, where it saturates to 2147483647. The sources of channels 3
// and 4 are template parameters: every choice below is made when the kernel is built.

// What channels 3 and 4 carry, in the same arrangement as x.
template <Ch34Source C3, Ch34Source C4>
__attribute__((target("avx2"))) inline __m256i Channels34(__m256i x) {
    constexpr bool kInput3 = IsInputChannel(C3);
    constexpr bool kInput4 = IsInputChannel(C4);
    __m256i inputs = x;
    __m256i mixes = x;
    if constexpr (kInput3 || kInput4) {
        // Lane 0 or 1 of each frame; the lane of a mixed channel does not matter, so it is
        // the one that keeps Left, Right an identity.
        constexpr int i3 = C3 == Ch34Source::Right ? 1 : 0;
        constexpr int i4 = C4 == Ch34Source::Left ? 0 : 1;
        constexpr int kPick = i3 | i4 << 2 | (2 + i3) << 4 | (2 + i4) << 6;
        if constexpr (kPick != _MM_SHUFFLE(3, 2, 1, 0)) inputs = _mm256_shuffle_epi32(x, kPick);
    }
    if constexpr (!kInput3 || !kInput4) {
        const __m256i half = _mm256_srai_epi32(x, 1);
        mixes = _mm256_add_epi32(half, _mm256_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
        constexpr bool kNeg3 = C3 == Ch34Source::NegatedMono;
        constexpr bool kNeg4 = C4 == Ch34Source::NegatedMono;
        if constexpr (kNeg3 || kNeg4) {
            // Raising -2^31 to -(2^31 - 1) on the lanes to be negated makes their negation
            // saturate; the bound -2^31 leaves the other lanes as they are.
            constexpr int kFloor3 = kNeg3 ? -INT32_MAX : INT32_MIN;
            constexpr int kFloor4 = kNeg4 ? -INT32_MAX : INT32_MIN;
            constexpr int kSign3 = kNeg3 ? -1 : 1;
            constexpr int kSign4 = kNeg4 ? -1 : 1;
            const __m256i floor = _mm256_setr_epi32(kFloor3, kFloor4, kFloor3, kFloor4, kFloor3,
                                                    kFloor4, kFloor3, kFloor4);
            const __m256i sign =
                _mm256_setr_epi32(kSign3, kSign4, kSign3, kSign4, kSign3, kSign4, kSign3, kSign4);
            mixes = _mm256_sign_epi32(_mm256_max_epi32(mixes, floor), sign);
        }
    }
    if constexpr (kInput3 && kInput4) {
        return inputs;
    } else if constexpr (!kInput3 && !kInput4) {
        return mixes;
    } else {
        // Bit i takes lane i from `inputs`.
        constexpr int kTakeInput = (kInput3 ? 0x55 : 0) | (kInput4 ? 0xAA : 0);
        return _mm256_blend_epi32(mixes, inputs, kTakeInput);
    }
}

// Four frames' widened samples x, arranged as above, become the four output frames: the
// in-lane 64-bit interleave yields [f0 | f1] and [f2 | f3], frames in order.
template <Ch34Source C3, Ch34Source C4, bool Zero>
__attribute__((target("avx2"))) inline void StoreFourFrames(uint8_t* out, __m256i x) {
    const __m256i front = Zero ? _mm256_setzero_si256() : x;
    const __m256i back = Channels34<C3, C4>(x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_unpacklo_epi64(front, back));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_unpackhi_epi64(front, back));
}

// Four packed 24-bit frames become [f0, f2 | f1, f3] widened: the 32-bit lanes `lanes` of v
// bring frames 0 and 2 (at bytes 0..5 and 8..13) into the low half and frames 1 and 3 (at
// bytes 2..7 and 10..15) into the high half; the byte shuffle widens each sample.
__attribute__((target("avx2"))) inline __m256i Widen24Frames(__m256i v, __m256i lanes) {
    const __m256i spread =
        _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 8, 9, 10, -1, 11, 12, 13, -1, 2, 3, 4, -1, 5,
                         6, 7, -1, 10, 11, 12, -1, 13, 14, 15);
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, lanes), spread);
}

// Eight frames (48 input bytes, two overlapping 32-byte loads) per group.
struct FourCh24 {
    template <Ch34Source C3, Ch34Source C4, bool Zero>
    __attribute__((target("avx2"))) static size_t Run(uint8_t* buffer, size_t frames) {
        size_t k = frames;
        // Frames 0..3 at bytes 0..23 of the first load, frames 4..7 at bytes 8..31 of the
        // second.
        const __m256i front = _mm256_setr_epi32(0, 1, 3, 4, 1, 2, 4, 5);
        const __m256i back = _mm256_setr_epi32(2, 3, 5, 6, 3, 4, 6, 7);
        for (; k >= 8; k -= 8) {
            const uint8_t* in = buffer + 6 * (k - 8);
            uint8_t* out = buffer + 16 * (k - 8);
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 16));
            const __m256i x0 = Widen24Frames(v0, front);
            const __m256i x1 = Widen24Frames(v1, back);
            StoreFourFrames<C3, C4, Zero>(out, x0);
            StoreFourFrames<C3, C4, Zero>(out + 64, x1);
        }
        return k;
    }
};

// Eight frames (one 32-byte load) per group. Putting the frames in the order 0, 2, 4, 6 |
// 1, 3, 5, 7 lets the in-lane interleave with zero words widen them into [f0, f2 | f1, f3]
// and [f4, f6 | f5, f7].
struct FourCh16 {
    template <Ch34Source C3, Ch34Source C4, bool Zero>
    __attribute__((target("avx2"))) static size_t Run(uint8_t* buffer, size_t frames) {
        size_t k = frames;
        const __m256i zero = _mm256_setzero_si256();
        const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        for (; k >= 8; k -= 8) {
            const uint8_t* in = buffer + 4 * (k - 8);
            uint8_t* out = buffer + 16 * (k - 8);
            const __m256i v = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), order);
            StoreFourFrames<C3, C4, Zero>(out, _mm256_unpacklo_epi16(zero, v));
            StoreFourFrames<C3, C4, Zero>(out + 64, _mm256_unpackhi_epi16(zero, v));
        }
        return k;
    }
};

}  // namespace

constinit const KernelSet kAvx2Kernels = {
    .name = "avx2",
    .narrower = &kSsse3Kernels,
    .s32From24 = S32From24,
    .s32From16 = S32From16,
    .fourCh24 = FourChKernelsOf<FourCh24>(),
    .fourCh16 = FourChKernelsOf<FourCh16>(),
    .fourCh32 = {},  // the portable set's
};

}  // namespace conv

#endif  // CONV_X86_KERNELS
