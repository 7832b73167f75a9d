#include "conv/FourChannelTransform.h"

#include <bit>
#include <cstring>

#include "conv/SampleCodec.h"
#include "conv/X86Paths.h"

namespace conv {

namespace {

// Writes the input sample at `src` (sampleBytes bytes) widened to 32 bits at `dst`, from the
// top byte down, reading each input byte just before the output byte it goes to.
void WriteWidened(uint8_t* buffer, size_t dst, size_t src, int sampleBytes) {
    if (sampleBytes == 3) {
        buffer[dst + 3] = buffer[src + 2];
        buffer[dst + 2] = buffer[src + 1];
        buffer[dst + 1] = buffer[src + 0];
        buffer[dst + 0] = 0;
    } else {
        buffer[dst + 3] = buffer[src + 1];
        buffer[dst + 2] = buffer[src + 0];
        buffer[dst + 1] = 0;
        buffer[dst + 0] = 0;
    }
}

void WriteBytes(uint8_t* buffer, size_t dst, const uint8_t* value) {
    for (int j = 3; j >= 0; --j) buffer[dst + j] = value[j];
}

}  // namespace

bool ExpandTo4chReference(uint8_t* buffer, size_t frames, int inSampleBytes,
                          const FourChannelOptions& options) {
    if (inSampleBytes != 2 && inSampleBytes != 3) return false;
    const Ch34ModeRow& mode = Ch34ModeOf(options.ch34Mode);
    const size_t inFrameBytes = 2 * static_cast<size_t>(inSampleBytes);
    constexpr int kChannels = 2;
    for (size_t f = frames; f-- > 0;) {
        const size_t left = inFrameBytes * f;
        const size_t right = left + inSampleBytes;
        const size_t out = 16 * f;

        double a;
        double b;
        if (inSampleBytes == 3) {
            a = Sample24ToReal(buffer + left);
            b = Sample24ToReal(buffer + right);
        } else {
            a = static_cast<int16_t>(buffer[left] | (buffer[left + 1] << 8));
            b = static_cast<int16_t>(buffer[right] | (buffer[right + 1] << 8));
        }
        double sum = 0.0;
        sum = a + sum;
        sum = b + sum;
        const double mean = sum / kChannels;
        uint8_t mono[4];
        uint8_t inverted[4];
        RealToSample32(mono, mean);
        RealToSample32(inverted, mean * -1.0);

        // Channel 4, 3, 2, 1, each from its top byte down.
        auto writeSource = [&](size_t dst, Ch34Source source) {
            switch (source) {
            case Ch34Source::Left:
                return WriteWidened(buffer, dst, left, inSampleBytes);
            case Ch34Source::Right:
                return WriteWidened(buffer, dst, right, inSampleBytes);
            case Ch34Source::Mono:
                return WriteBytes(buffer, dst, mono);
            case Ch34Source::NegatedMono:
                return WriteBytes(buffer, dst, inverted);
            }
        };
        writeSource(out + 12, mode.ch4);
        writeSource(out + 8, mode.ch3);
        if (options.zeroCh12) {
            for (int j = 7; j >= 0; --j) buffer[out + j] = 0;
        } else {
            WriteWidened(buffer, out + 4, right, inSampleBytes);
            WriteWidened(buffer, out + 0, left, inSampleBytes);
        }
    }
    return true;
}

// The fast paths work on the widened samples WL and WR (the input in the upper bytes of a
// 32-bit lane, i.e. 256 L for 24-bit input and 65536 L for 16-bit input). On that scale the
// mean of the two is (WL >> 1) + (WR >> 1), exact and within range, which is what the
// reference computes through doubles; its negation only overflows for two negative full-scale
// samples, where it saturates to 2147483647. The mode and the zeroing are template
// parameters, so the per-frame work is the same few integer operations with no branches.
//
// Like the same-channel expansion, frames are taken in groups from the last one down, each
// group's input loaded before its output is stored, and the frames in front of the last whole
// group go to the narrower path.

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

template <int Mode, bool Zero, int SampleBytes>
void FourChScalar(uint8_t* buffer, size_t frames) {
    if constexpr (!kLittleEndian) {
        (void)ExpandTo4chReference(buffer, frames, SampleBytes, {Zero, Mode});
    } else {
        for (size_t f = frames; f-- > 0;) {
            const uint8_t* in = buffer + 2 * SampleBytes * f;
            uint32_t wl;
            uint32_t wr;
            if constexpr (SampleBytes == 3) {
                // Bytes 0..3 and 4..5 as two plain loads (a 6-byte copy into one word would
                // go through memory and stall the reload).
                uint32_t low;
                uint16_t high;
                std::memcpy(&low, in, 4);
                std::memcpy(&high, in + 4, 2);
                wl = low << 8;
                wr = ((low >> 24) << 8) | (uint32_t{high} << 16);
            } else {
                uint32_t v;
                std::memcpy(&v, in, 4);
                wl = v << 16;
                wr = v & 0xFFFF0000u;
            }
            uint32_t lane[4];
            lane[0] = Zero ? 0u : wl;
            lane[1] = Zero ? 0u : wr;
            if constexpr (Mode == Stereo) {
                lane[2] = wl;
                lane[3] = wr;
            } else {
                const uint32_t mono = static_cast<uint32_t>((static_cast<int32_t>(wl) >> 1) +
                                                            (static_cast<int32_t>(wr) >> 1));
                const uint32_t inverted = 0u - mono - (mono == 0x80000000u ? 1u : 0u);
                lane[2] = Mode == MonoInverted2 ? inverted : mono;
                lane[3] = Mode == MonoInverted ? inverted : mono;
            }
            std::memcpy(buffer + 16 * f, lane, sizeof lane);
        }
    }
}

#if CONV_X86_PATHS

// Negates the lanes of [M0, M0, M1, M1] that carry the inverted sample (the second of each
// pair for MonoInverted, the first for MonoInverted2). -(-2^31) wraps to -2^31; the equality
// mask (-1) on exactly those lanes turns it into 2^31 - 1. The other lanes compare with 1,
// which a mono sample (a multiple of 128) never is.
template <int Mode>
__attribute__((target("ssse3"))) inline __m128i NegateInvertedLanes(__m128i mono) {
    const __m128i sign =
        Mode == MonoInverted ? _mm_setr_epi32(1, -1, 1, -1) : _mm_setr_epi32(-1, 1, -1, 1);
    const __m128i wrapAt = Mode == MonoInverted ? _mm_setr_epi32(1, INT32_MIN, 1, INT32_MIN)
                                                : _mm_setr_epi32(INT32_MIN, 1, INT32_MIN, 1);
    return _mm_add_epi32(_mm_sign_epi32(mono, sign), _mm_cmpeq_epi32(mono, wrapAt));
}

// Two frames' widened samples x = [WL0, WR0, WL1, WR1] become the two 16-byte output frames.
template <int Mode, bool Zero>
__attribute__((target("ssse3"))) inline void StoreTwoFrames(uint8_t* out, __m128i x) {
    const __m128i front = Zero ? _mm_setzero_si128() : x;
    __m128i back;
    if constexpr (Mode == Stereo) {
        back = x;
    } else {
        const __m128i half = _mm_srai_epi32(x, 1);
        // [M0, M0, M1, M1]
        const __m128i mono = _mm_add_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
        if constexpr (Mode == Mono) {
            back = mono;
        } else {
            back = NegateInvertedLanes<Mode>(mono);
        }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(front, back));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi64(front, back));
}

__attribute__((target("ssse3"))) inline __m128i Widen24x4(__m128i v) {
    const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    return _mm_shuffle_epi8(v, spread);
}

// Eight frames (48 input bytes, three loads) per group.
template <int Mode, bool Zero>
__attribute__((target("ssse3"))) void FourCh24Ssse3(uint8_t* buffer, size_t frames) {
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
        StoreTwoFrames<Mode, Zero>(out, x0);
        StoreTwoFrames<Mode, Zero>(out + 32, x1);
        StoreTwoFrames<Mode, Zero>(out + 64, x2);
        StoreTwoFrames<Mode, Zero>(out + 96, x3);
    }
    FourChScalar<Mode, Zero, 3>(buffer, k);
}

// Eight frames (32 input bytes, two loads) per group; interleaving with zero words widens.
template <int Mode, bool Zero>
__attribute__((target("ssse3"))) void FourCh16Ssse3(uint8_t* buffer, size_t frames) {
    size_t k = frames;
    const __m128i zero = _mm_setzero_si128();
    for (; k >= 8; k -= 8) {
        const uint8_t* in = buffer + 4 * (k - 8);
        uint8_t* out = buffer + 16 * (k - 8);
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        StoreTwoFrames<Mode, Zero>(out, _mm_unpacklo_epi16(zero, v0));
        StoreTwoFrames<Mode, Zero>(out + 32, _mm_unpackhi_epi16(zero, v0));
        StoreTwoFrames<Mode, Zero>(out + 64, _mm_unpacklo_epi16(zero, v1));
        StoreTwoFrames<Mode, Zero>(out + 96, _mm_unpackhi_epi16(zero, v1));
    }
    FourChScalar<Mode, Zero, 2>(buffer, k);
}

// Four frames' widened samples, arranged as [f0, f2 | f1, f3] (frame = WL, WR), become the
// four output frames. That arrangement makes the in-lane 64-bit interleave yield [f0 | f1]
// and [f2 | f3], frames in order, with no lane crossing after the arithmetic.
template <int Mode, bool Zero>
__attribute__((target("avx2"))) inline void StoreFourFrames(uint8_t* out, __m256i x) {
    const __m256i front = Zero ? _mm256_setzero_si256() : x;
    __m256i back;
    if constexpr (Mode == Stereo) {
        back = x;
    } else {
        const __m256i half = _mm256_srai_epi32(x, 1);
        const __m256i mono =
            _mm256_add_epi32(half, _mm256_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
        if constexpr (Mode == Mono) {
            back = mono;
        } else {
            // Raising -2^31 to -(2^31 - 1) on the lanes to be negated makes their negation
            // saturate; the bound -2^31 leaves the other lanes as they are.
            const __m256i floor =
                Mode == MonoInverted
                    ? _mm256_setr_epi32(INT32_MIN, -INT32_MAX, INT32_MIN, -INT32_MAX, INT32_MIN,
                                        -INT32_MAX, INT32_MIN, -INT32_MAX)
                    : _mm256_setr_epi32(-INT32_MAX, INT32_MIN, -INT32_MAX, INT32_MIN, -INT32_MAX,
                                        INT32_MIN, -INT32_MAX, INT32_MIN);
            const __m256i sign = Mode == MonoInverted
                                     ? _mm256_setr_epi32(1, -1, 1, -1, 1, -1, 1, -1)
                                     : _mm256_setr_epi32(-1, 1, -1, 1, -1, 1, -1, 1);
            back = _mm256_sign_epi32(_mm256_max_epi32(mono, floor), sign);
        }
    }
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
template <int Mode, bool Zero>
__attribute__((target("avx2"))) void FourCh24Avx2(uint8_t* buffer, size_t frames) {
    size_t k = frames;
    // Frames 0..3 at bytes 0..23 of the first load, frames 4..7 at bytes 8..31 of the second.
    const __m256i front = _mm256_setr_epi32(0, 1, 3, 4, 1, 2, 4, 5);
    const __m256i back = _mm256_setr_epi32(2, 3, 5, 6, 3, 4, 6, 7);
    for (; k >= 8; k -= 8) {
        const uint8_t* in = buffer + 6 * (k - 8);
        uint8_t* out = buffer + 16 * (k - 8);
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 16));
        const __m256i x0 = Widen24Frames(v0, front);
        const __m256i x1 = Widen24Frames(v1, back);
        StoreFourFrames<Mode, Zero>(out, x0);
        StoreFourFrames<Mode, Zero>(out + 64, x1);
    }
    FourCh24Ssse3<Mode, Zero>(buffer, k);
}

// Eight frames (one 32-byte load) per group. Putting the frames in the order 0, 2, 4, 6 |
// 1, 3, 5, 7 lets the in-lane interleave with zero words widen them into [f0, f2 | f1, f3]
// and [f4, f6 | f5, f7].
template <int Mode, bool Zero>
__attribute__((target("avx2"))) void FourCh16Avx2(uint8_t* buffer, size_t frames) {
    size_t k = frames;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    for (; k >= 8; k -= 8) {
        const uint8_t* in = buffer + 4 * (k - 8);
        uint8_t* out = buffer + 16 * (k - 8);
        const __m256i v = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), order);
        StoreFourFrames<Mode, Zero>(out, _mm256_unpacklo_epi16(zero, v));
        StoreFourFrames<Mode, Zero>(out + 64, _mm256_unpackhi_epi16(zero, v));
    }
    FourCh16Ssse3<Mode, Zero>(buffer, k);
}

#endif  // CONV_X86_PATHS

using FourChFn = void (*)(uint8_t*, size_t);

template <int Mode, bool Zero>
FourChFn Pick(ExpandPath path, bool is24) {
    switch (path) {
#if CONV_X86_PATHS
    case ExpandPath::Avx2:
        return is24 ? &FourCh24Avx2<Mode, Zero> : &FourCh16Avx2<Mode, Zero>;
    case ExpandPath::Ssse3:
        return is24 ? &FourCh24Ssse3<Mode, Zero> : &FourCh16Ssse3<Mode, Zero>;
#endif
    default:
        return is24 ? &FourChScalar<Mode, Zero, 3> : &FourChScalar<Mode, Zero, 2>;
    }
}

// One kernel per row of the mode table.
template <bool Zero>
FourChFn PickMode(ExpandPath path, bool is24, Ch34Mode mode) {
    switch (mode) {
    case Mono:
        return Pick<Mono, Zero>(path, is24);
    case MonoInverted:
        return Pick<MonoInverted, Zero>(path, is24);
    case MonoInverted2:
        return Pick<MonoInverted2, Zero>(path, is24);
    case Stereo:
        break;
    }
    return Pick<Stereo, Zero>(path, is24);
}

}  // namespace

bool ExpandTo4chUsing(ExpandPath path, uint8_t* buffer, size_t frames, int inSampleBytes,
                      const FourChannelOptions& options) {
    if (inSampleBytes != 2 && inSampleBytes != 3) return false;
    const bool is24 = inSampleBytes == 3;
    const Ch34Mode mode = Ch34ModeOf(options.ch34Mode).mode;
    const FourChFn fn =
        options.zeroCh12 ? PickMode<true>(path, is24, mode) : PickMode<false>(path, is24, mode);
    fn(buffer, frames);
    return true;
}

bool ExpandTo4ch(uint8_t* buffer, size_t frames, int inSampleBytes,
                 const FourChannelOptions& options) {
    return ExpandTo4chUsing(BestExpandPath(), buffer, frames, inSampleBytes, options);
}

}  // namespace conv
