// Decoded samples as the block loop reads them: packed little-endian integers of 2, 3 or 4
// bytes, whatever the host's byte order. Pure functions over buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// `count` 16-bit samples as 2 bytes each.
void PackS16(const int16_t* samples, size_t count, uint8_t* out);
// `count` 24-bit samples, held in the upper 24 bits of 32 (as libsndfile reads them as
// int), as their 3 bytes each; the low byte is zero for such samples and is dropped.
void PackS24(const int32_t* samples, size_t count, uint8_t* out);
// `count` 32-bit samples as 4 bytes each.
void PackS32(const int32_t* samples, size_t count, uint8_t* out);

// A sample of nominal range [-1.0, 1.0] as a 32-bit integer: scaled by 2^31 and rounded to
// the nearest, so that -1.0 is INT32_MIN and +1.0, which has no integer at 2^31, is
// INT32_MAX; anything beyond is clipped to those, never wrapped; NaN is silence.
int32_t ClipToS32(double sample);
void ClipToS32(const double* samples, size_t count, int32_t* out);

}  // namespace media
