// The input sample widths the transforms take, in bytes: packed little-endian signed
// integers of 16 bits (2), packed 24 bits (3) and 32 bits (4). The run layer's plans and the
// transforms both ask here; which of them a container's reader offers is its own rule.
#pragma once

namespace conv {

// The widest: no input sample is wider than an output sample, so a block expands in place.
inline constexpr int kWidestInputSampleBytes = 4;

constexpr bool TakesInputSampleBytes(int bytes) { return bytes >= 2 && bytes <= 4; }

}  // namespace conv
