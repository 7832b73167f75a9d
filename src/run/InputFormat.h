// Which inputs the conversions take: one rule for input selection, the conversion driver
// and the command-line tool's messages.
#pragma once

#include <cstdint>

#include "run/Outcome.h"

// Bytes per sample of a format the conversions take: 3 for packed 24-bit samples, 2 for
// 16-bit samples, 0 for anything else. The block align per channel decides the packing, by
// integer division: a stereo block align of 6 or 7 is packed 24-bit, 4 or 5 is 16-bit, and
// a channel count below 1 has none.
int InputSampleBytes(int16_t channel, int16_t nblock, int16_t nbit);

// Whether (1) offers (2) for this input: Done, NotStereo or UnsupportedFormat.
Outcome InputSelectionOutcome(int16_t channel, int16_t nblock, int16_t nbit);

// Why a conversion refuses this input: NoDataChunk, BadChannelCount, UnsupportedWidth or
// FourChannelNeedsStereo; Done when it takes it.
Outcome ConversionRefusal(bool fourChannel, bool dataChunkFound, int16_t channel, int16_t nblock,
                          int16_t nbit);
