// Samples between their byte form and the real sample scale, in steps of a 16-bit sample.
#pragma once

#include <cstdint>

namespace conv {

// The packed 24-bit little-endian sample at src, divided by 256, exactly.
double Sample24ToReal(const uint8_t* src);

// x * 65536 clamped to the 32-bit range, then rounded to nearest with halves away from zero
// (without double rounding); NaN gives 0. Stores the 4 bytes little-endian at dst and
// returns the same value.
int32_t RealToSample32(uint8_t* dst, double x);

}  // namespace conv
