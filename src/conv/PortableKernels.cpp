// The portable kernels: plain integer code for every CPU, and the narrowest set, which takes
// the items every other set leaves in front of its last whole group.
#include <bit>
#include <cstring>

#include "conv/Kernels.h"
#include "conv/S32Transform.h"

namespace conv {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Little-endian loads and stores: one plain access each on a little-endian CPU.
inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (!kLittleEndian) v = __builtin_bswap64(v);
    return v;
}

inline void Store64(uint8_t* p, uint64_t v) {
    if constexpr (!kLittleEndian) v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (!kLittleEndian) v = __builtin_bswap32(v);
    return v;
}

inline uint32_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (!kLittleEndian) v = __builtin_bswap16(v);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v) {
    if constexpr (!kLittleEndian) v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}

// Eight 24-bit samples (three 64-bit words) per group, as 64-bit word arithmetic.
size_t S32From24(uint8_t* buffer, size_t samples) {
    size_t k = samples;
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
        const uint64_t o2 =
            ((b >> 24) & 0x00000000FFFFFF00ull) | ((b >> 16) & 0x0000FF0000000000ull) | (c << 48);
        const uint64_t o3 = ((c >> 8) & 0x00000000FFFFFF00ull) | (c & 0xFFFFFF0000000000ull);
        Store64(out, o0);
        Store64(out + 8, o1);
        Store64(out + 16, o2);
        Store64(out + 24, o3);
    }
    (void)ExpandToS32Reference(buffer, k, 3);
    return 0;
}

// Eight 16-bit samples (two 64-bit words) per group.
size_t S32From16(uint8_t* buffer, size_t samples) {
    size_t k = samples;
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
    (void)ExpandToS32Reference(buffer, k, 2);
    return 0;
}

// Every kernel works on the widened samples WL and WR (the input in the upper bytes of a
// 32-bit lane: 256 L for 24-bit input, 65536 L for 16-bit input, L itself for 32-bit input).
// On that scale the mono sample is (WL >> 1) + (WR >> 1), always within range: for 16- and
// 24-bit input that is the mean exactly, which is what the reference computes through
// doubles; 32-bit input takes the same rule, so that a narrower input widened to 32 bits
// first mixes to the same sample (each sample's low bit takes no part). Its negation only
// overflows for two negative full-scale samples, where it saturates to 2147483647.
template <Ch34Source S>
inline uint32_t SourceValue(uint32_t wl, uint32_t wr, uint32_t mono, uint32_t negated) {
    if constexpr (S == Ch34Source::Left) return wl;
    if constexpr (S == Ch34Source::Right) return wr;
    if constexpr (S == Ch34Source::Mono) return mono;
    if constexpr (S == Ch34Source::NegatedMono) return negated;
}

// One frame at a time, from the last.
template <int SampleBytes>
struct FourCh {
    template <Ch34Source C3, Ch34Source C4, bool Zero>
    static size_t Run(uint8_t* buffer, size_t frames) {
        for (size_t f = frames; f-- > 0;) {
            const uint8_t* in = buffer + 2 * SampleBytes * f;
            uint32_t wl;
            uint32_t wr;
            if constexpr (SampleBytes == 3) {
                // Bytes 0..3 and 4..5 as two plain loads (a 6-byte copy into one word would
                // go through memory and stall the reload).
                const uint32_t low = Load32(in);
                const uint32_t high = Load16(in + 4);
                wl = low << 8;
                wr = ((low >> 24) << 8) | (high << 16);
            } else if constexpr (SampleBytes == 4) {
                wl = Load32(in);
                wr = Load32(in + 4);
            } else {
                const uint32_t v = Load32(in);
                wl = v << 16;
                wr = v & 0xFFFF0000u;
            }
            const auto mono = static_cast<uint32_t>((static_cast<int32_t>(wl) >> 1) +
                                                    (static_cast<int32_t>(wr) >> 1));
            const uint32_t negated = 0u - mono - (mono == 0x80000000u ? 1u : 0u);
            uint8_t* out = buffer + 16 * f;
            Store32(out, Zero ? 0u : wl);
            Store32(out + 4, Zero ? 0u : wr);
            Store32(out + 8, SourceValue<C3>(wl, wr, mono, negated));
            Store32(out + 12, SourceValue<C4>(wl, wr, mono, negated));
        }
        return 0;
    }
};

}  // namespace

constinit const KernelSet kPortableKernels = {
    .name = "portable",
    .narrower = nullptr,
    .s32From24 = S32From24,
    .s32From16 = S32From16,
    .fourCh24 = FourChKernelsOf<FourCh<3>>(),
    .fourCh16 = FourChKernelsOf<FourCh<2>>(),
    .fourCh32 = FourChKernelsOf<FourCh<4>>(),
};

}  // namespace conv
