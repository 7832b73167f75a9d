#include "conv/S32Transform.h"

#include <bit>
#include <cstring>

#include "conv/X86Paths.h"

namespace conv {

// All fast paths share one shape: the samples are taken in groups from the last group down,
// each group's input is loaded completely before its output is stored (the first groups'
// output covers their own input), and the samples in front of the last whole group are
// left to a narrower path. A group's output starts at or beyond its input's start, and the
// groups in front of it keep their input below that start, so nothing is read after it is
// overwritten.

bool ExpandToS32Reference(uint8_t* buffer, size_t samples, int inSampleBytes) {
    if (inSampleBytes == 3) {
        for (size_t w = samples; w >= 1; --w) {
            buffer[4 * w - 1] = buffer[3 * w - 1];
            buffer[4 * w - 2] = buffer[3 * w - 2];
            buffer[4 * w - 3] = buffer[3 * w - 3];
            buffer[4 * w - 4] = 0;
        }
    } else if (inSampleBytes == 2) {
        for (size_t w = samples; w >= 1; --w) {
            buffer[4 * w - 1] = buffer[2 * w - 1];
            buffer[4 * w - 2] = buffer[2 * w - 2];
            buffer[4 * w - 3] = 0;
            buffer[4 * w - 4] = 0;
        }
    } else {
        return false;
    }
    return true;
}

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// Eight 24-bit samples (three 64-bit words) per group, as 64-bit word arithmetic.
void S32From24Scalar(uint8_t* buffer, size_t samples) {
    size_t k = samples;
    if constexpr (kLittleEndian) {
        for (; k >= 8; k -= 8) {
            const uint8_t* in = buffer + 3 * (k - 8);
            uint8_t* out = buffer + 4 * (k - 8);
            const uint64_t a = Load64(in);
            const uint64_t b = Load64(in + 8);
            const uint64_t c = Load64(in + 16);
            // Samples 0..7 sit at a[0..23], a[24..47], a[48..63]+b[0..7], b[8..31], b[32..55],
            // b[56..63]+c[0..15], c[16..39], c[40..63]; each goes to bits 8..31 or 40..63.
            const uint64_t o0 =
                ((a << 8) & 0x00000000FFFFFF00ull) | ((a << 16) & 0xFFFFFF0000000000ull);
            const uint64_t o1 = ((a >> 40) & 0x0000000000FFFF00ull) |
                                ((b << 24) & 0x00000000FF000000ull) |
                                ((b << 32) & 0xFFFFFF0000000000ull);
            const uint64_t o2 = ((b >> 24) & 0x00000000FFFFFF00ull) |
                                ((b >> 16) & 0x0000FF0000000000ull) | (c << 48);
            const uint64_t o3 = ((c >> 8) & 0x00000000FFFFFF00ull) | (c & 0xFFFFFF0000000000ull);
            Store64(out, o0);
            Store64(out + 8, o1);
            Store64(out + 16, o2);
            Store64(out + 24, o3);
        }
    }
    (void)ExpandToS32Reference(buffer, k, 3);
}

// Eight 16-bit samples (two 64-bit words) per group.
void S32From16Scalar(uint8_t* buffer, size_t samples) {
    size_t k = samples;
    if constexpr (kLittleEndian) {
        for (; k >= 8; k -= 8) {
            const uint8_t* in = buffer + 2 * (k - 8);
            uint8_t* out = buffer + 4 * (k - 8);
            const uint64_t a = Load64(in);
            const uint64_t b = Load64(in + 8);
            // Sample j of a word sits at bits 16j..16j+15 and goes to bits 16..31 or 48..63.
            const auto lowPair = [](uint64_t v) {
                return ((v & 0x000000000000FFFFull) << 16) | ((v & 0x00000000FFFF0000ull) << 32);
            };
            const auto highPair = [](uint64_t v) {
                return ((v >> 16) & 0x00000000FFFF0000ull) | (v & 0xFFFF000000000000ull);
            };
            Store64(out, lowPair(a));
            Store64(out + 8, highPair(a));
            Store64(out + 16, lowPair(b));
            Store64(out + 24, highPair(b));
        }
    }
    ExpandToS32Reference(buffer, k, 2);
}

#if CONV_X86_PATHS

// Four packed 24-bit samples in the low 12 bytes become four 32-bit samples.
__attribute__((target("ssse3"))) inline __m128i Widen24x4(__m128i v) {
    const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    return _mm_shuffle_epi8(v, spread);
}

// Sixteen 24-bit samples (three 16-byte loads) per group.
__attribute__((target("ssse3"))) void S32From24Ssse3(uint8_t* buffer, size_t samples) {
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
    S32From24Scalar(buffer, k);
}

// Sixteen 16-bit samples (two 16-byte loads) per group; interleaving with zero words puts
// each sample in the upper half of a 32-bit lane.
__attribute__((target("ssse3"))) void S32From16Ssse3(uint8_t* buffer, size_t samples) {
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
    S32From16Scalar(buffer, k);
}

// Eight packed 24-bit samples, taken from the 32-bit lanes `lanes` of v (three lanes per
// half), become eight 32-bit samples.
__attribute__((target("avx2"))) inline __m256i Widen24x8(__m256i v, __m256i lanes) {
    const __m256i spread = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11,
                                            -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, lanes), spread);
}

// Thirty-two 24-bit samples (four 32-byte loads covering exactly the 96 input bytes).
__attribute__((target("avx2"))) void S32From24Avx2(uint8_t* buffer, size_t samples) {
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
    S32From24Ssse3(buffer, k);
}

// Thirty-two 16-bit samples (two 32-byte loads) per group. The 64-bit quarters are put in
// the order 0, 2, 1, 3 so that the in-lane interleave yields samples in order.
__attribute__((target("avx2"))) void S32From16Avx2(uint8_t* buffer, size_t samples) {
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
    S32From16Ssse3(buffer, k);
}

#endif  // CONV_X86_PATHS

}  // namespace

bool ExpandPathSupported(ExpandPath path) {
    switch (path) {
    case ExpandPath::Scalar:
        return true;
#if CONV_X86_PATHS
    case ExpandPath::Ssse3:
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3");
    case ExpandPath::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

ExpandPath BestExpandPath() {
    static const ExpandPath best = ExpandPathSupported(ExpandPath::Avx2)    ? ExpandPath::Avx2
                                   : ExpandPathSupported(ExpandPath::Ssse3) ? ExpandPath::Ssse3
                                                                            : ExpandPath::Scalar;
    return best;
}

bool ExpandToS32Using(ExpandPath path, uint8_t* buffer, size_t samples, int inSampleBytes) {
    if (inSampleBytes != 2 && inSampleBytes != 3) return false;
    const bool is24 = inSampleBytes == 3;
    switch (path) {
#if CONV_X86_PATHS
    case ExpandPath::Avx2:
        is24 ? S32From24Avx2(buffer, samples) : S32From16Avx2(buffer, samples);
        return true;
    case ExpandPath::Ssse3:
        is24 ? S32From24Ssse3(buffer, samples) : S32From16Ssse3(buffer, samples);
        return true;
#endif
    default:
        is24 ? S32From24Scalar(buffer, samples) : S32From16Scalar(buffer, samples);
        return true;
    }
}

bool ExpandToS32(uint8_t* buffer, size_t samples, int inSampleBytes) {
    return ExpandToS32Using(BestExpandPath(), buffer, samples, inSampleBytes);
}

}  // namespace conv
