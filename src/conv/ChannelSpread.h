// Output frames widened by silent channels, in place: what a conversion writes when it is
// asked for more channels than its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace conv {

// The first `frames` frames of `fromChannels` 32-bit samples at the start of `buffer` become
// frames of `toChannels` samples there: each frame's samples first, then zeros for the
// channels it lacks. `buffer` must hold frames * toChannels * 4 bytes. Works from the last
// frame towards the first, as the expansions do. False, with the buffer untouched, when
// toChannels < fromChannels or fromChannels < 1.
bool SpreadToChannels(uint8_t* buffer, size_t frames, int fromChannels, int toChannels);

}  // namespace conv
