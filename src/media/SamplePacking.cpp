#include "media/SamplePacking.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace media {

void PackS16(const int16_t* samples, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) {
        const auto v = static_cast<uint16_t>(samples[i]);
        out[2 * i] = static_cast<uint8_t>(v);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

void PackS24(const int32_t* samples, size_t count, uint8_t* out) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four bytes a store, the fourth overwritten by the next sample's: the decoding
        // thread of a 24-bit FLAC spends a tenth of its time here otherwise. The last
        // sample goes byte by byte, so nothing is written past `out`'s 3 * count bytes.
        for (; i + 1 < count; ++i) {
            const uint32_t v = static_cast<uint32_t>(samples[i]) >> 8;
            std::memcpy(out + 3 * i, &v, sizeof v);
        }
    }
    for (; i < count; ++i) {
        const auto v = static_cast<uint32_t>(samples[i]);
        out[3 * i] = static_cast<uint8_t>(v >> 8);
        out[3 * i + 1] = static_cast<uint8_t>(v >> 16);
        out[3 * i + 2] = static_cast<uint8_t>(v >> 24);
    }
}

void PackS32(const int32_t* samples, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) {
        const auto v = static_cast<uint32_t>(samples[i]);
        out[4 * i] = static_cast<uint8_t>(v);
        out[4 * i + 1] = static_cast<uint8_t>(v >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(v >> 16);
        out[4 * i + 3] = static_cast<uint8_t>(v >> 24);
    }
}

int32_t ClipToS32(double sample) {
    if (std::isnan(sample)) return 0;
    const double scaled = sample * 2147483648.0;
    if (scaled >= 2147483647.0) return INT32_MAX;
    if (scaled <= -2147483648.0) return INT32_MIN;
    // Inside (-2^31, 2^31 - 1) the nearest integer fits, also where lrint's long is 32-bit.
    return static_cast<int32_t>(std::lrint(scaled));
}

void ClipToS32(const double* samples, size_t count, int32_t* out) {
    for (size_t i = 0; i < count; ++i) out[i] = ClipToS32(samples[i]);
}

}  // namespace media
