// The same-channel expansion to 32-bit samples, in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace conv {

// The first `samples` samples of `inSampleBytes` bytes (2 or 3) at the start of `buffer`
// become 32-bit samples there: the input bytes are the upper bytes, the low bytes are zero.
// `buffer` must hold samples * 4 bytes. Works from the last sample towards the first.
void ExpandToS32(uint8_t* buffer, size_t samples, int inSampleBytes);

// The byte-by-byte form of the same expansion; the fast path must equal it for every input.
void ExpandToS32Reference(uint8_t* buffer, size_t samples, int inSampleBytes);

}  // namespace conv
