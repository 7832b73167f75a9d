// The expansion of stereo frames to four 32-bit channels, in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conv/Ch34Modes.h"

namespace conv {

struct KernelSet;

struct FourChannelOptions {
    bool zeroCh12 = false;             // channels 1 and 2 silent
    size_t ch34Row = kDefaultCh34Row;  // the row of kCh34Modes
};

// The first `frames` stereo frames of samples of `inSampleBytes` bytes (2, 3 or 4) at the
// start of `buffer` become frames of four 32-bit samples there: channels 1 and 2 the widened
// left and right sample (or zero), channels 3 and 4 as the mode says, where the mono sample
// is the mean of left and right on the 32-bit scale, and the inverted one its negation
// (clamped to 2147483647). Of 32-bit samples the mean is taken with each sample's low bit
// cleared, as 16- and 24-bit samples have it once widened: a narrower input widened to 32
// bits gives the same output as the input itself. `buffer` must hold frames * 16 bytes. Works from
// the last frame towards the first. False, with the buffer untouched, for any other sample width or
// a row outside the table.
bool ExpandTo4ch(uint8_t* buffer, size_t frames, int inSampleBytes,
                 const FourChannelOptions& options);

// The same through the sample codec, frame by frame, each output frame written from its
// top byte down; every kernel set must equal it for every input.
bool ExpandTo4chReference(uint8_t* buffer, size_t frames, int inSampleBytes,
                          const FourChannelOptions& options);

// ExpandTo4ch through `set` (see Dispatch.h), which this CPU must run.
bool ExpandTo4chUsing(const KernelSet& set, uint8_t* buffer, size_t frames, int inSampleBytes,
                      const FourChannelOptions& options);

}  // namespace conv
