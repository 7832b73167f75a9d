// Tones to resample and the measure of a resampled output against sox's: a sum of tones
// of the band that every rate keeps whole, so that two resamplers differ only by their
// rounding, never by their filters near the Nyquist frequency.
#pragma once

#include <cstdint>

#include "TestKit.h"

namespace cli_test {

struct Tones {
    int bits = 24;
    int channels = 2;
    int rate = 48000;
    double seconds = 2;
};

// A plain WAV of `t`: on each channel its own sum of four tones from 1 to 12 kHz, at -3 dBFS
// in all.
kit::Bytes TonesWav(const Tones& t);

// The RMS of the difference of two runs of 32-bit samples, past a tenth of them at either
// end (where the filters start and end), in dB against full scale; their sizes must match.
double DifferenceDb(const kit::Bytes& a, const kit::Bytes& b);

// The frames that `frames` at `from` become at `to`: the duration, rounded half up.
int64_t FramesAt(int64_t frames, int64_t from, int64_t to);

}  // namespace cli_test
