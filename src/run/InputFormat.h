// Which inputs the conversions take: one rule for input selection, the conversion driver
// and the command-line tool's messages.
#pragma once

#include <cstdint>

#include "run/Outcome.h"

// Bytes per sample of a format the conversions take: 3 for packed 24-bit samples, 2 for
// 16-bit samples, 0 for anything else. The block align per channel decides the packing
// (integer division, as the window has always judged it).
int InputSampleBytes(int16_t channel, int16_t nblock, int16_t nbit);

// Whether (1) offers (2) for this input: Done, NotStereo or UnsupportedFormat.
Outcome InputSelectionVerdict(int16_t channel, int16_t nblock, int16_t nbit);

// Whether a conversion takes this input: Done, NoDataChunk, BadChannelCount,
// UnsupportedWidth or FourChannelNeedsStereo.
Outcome ConversionVerdict(bool fourChannel, bool dataChunkFound, int16_t channel, int16_t nblock,
                          int16_t nbit);
