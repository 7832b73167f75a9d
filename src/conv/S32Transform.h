// The same-channel expansion to 32-bit samples, in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace conv {

struct KernelSet;

// The first `samples` samples of `inSampleBytes` bytes (2, 3 or 4) at the start of `buffer`
// become 32-bit samples there: the input bytes are the upper bytes, the low bytes are zero
// (32-bit samples stay as they are). `buffer` must hold samples * 4 bytes. Works from the
// last sample towards the first. False, with the buffer untouched, for any other sample
// width.
bool ExpandToS32(uint8_t* buffer, size_t samples, int inSampleBytes);

// The byte-by-byte form of the same expansion; every kernel set must equal it for every
// input.
bool ExpandToS32Reference(uint8_t* buffer, size_t samples, int inSampleBytes);

// ExpandToS32 through `set` (see Dispatch.h), which this CPU must run. ExpandToS32 uses the
// best set; this one lets the tests and benchmarks reach each of them.
bool ExpandToS32Using(const KernelSet& set, uint8_t* buffer, size_t samples, int inSampleBytes);

}  // namespace conv
