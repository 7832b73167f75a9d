// The same-channel expansion to 32-bit samples, in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace conv {

// The first `samples` samples of `inSampleBytes` bytes (2 or 3) at the start of `buffer`
// become 32-bit samples there: the input bytes are the upper bytes, the low bytes are zero.
// `buffer` must hold samples * 4 bytes. Works from the last sample towards the first.
// False, with the buffer untouched, for any other sample width.
bool ExpandToS32(uint8_t* buffer, size_t samples, int inSampleBytes);

// The byte-by-byte form of the same expansion; the fast path must equal it for every input.
bool ExpandToS32Reference(uint8_t* buffer, size_t samples, int inSampleBytes);

// The implementations behind the fast paths of the expansions (here and in the four-channel
// one). Each fast entry point uses the best one the CPU runs, chosen once; the others stay
// reachable so that every one of them can be checked against the reference.
enum class ExpandPath { Scalar, Ssse3, Avx2 };

// Whether this CPU can run `path` (Scalar always).
bool ExpandPathSupported(ExpandPath path);

// The path the fast entry points use on this CPU.
ExpandPath BestExpandPath();

// ExpandToS32 through `path`, which must be supported.
bool ExpandToS32Using(ExpandPath path, uint8_t* buffer, size_t samples, int inSampleBytes);

}  // namespace conv
