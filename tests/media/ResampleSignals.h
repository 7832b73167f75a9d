// What the resampler's tests make and measure: test signals written as packed PCM of the
// widths the resampler reads, the whole output of a resampler read in uneven pieces, and
// the measures of a tone in it (least-squares fit, error against the ideal, level).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/Resampler.h"

namespace media_test {

using Samples = std::vector<double>;  // interleaved, full scale 1.0

// `frames` frames of `channels` channels, channel c of frame i being signal(c, i), written
// as packed little-endian samples of `sampleBytes` bytes, rounded to the nearest and
// clipped to full scale.
std::vector<uint8_t> PackedSignal(int sampleBytes, int channels, int64_t frames,
                                  const std::function<double(int channel, int64_t frame)>& signal);

// A sine of `hz` at `rate` with peak `amplitude` (full scale 1.0), at frame i.
double Sine(double amplitude, double hz, int32_t rate, double frame);

// The amplitude of -1 dBFS.
double MinusOneDbfs();

struct ResampledOutput {
    std::vector<uint8_t> bytes;
    bool failed = false;
    int error = 0;  // errno of the failed read
};

// Reads `resampler` from offset 0 to its end or its first failure, in reads of uneven sizes.
ResampledOutput ReadResampled(media::Resampler& resampler);

// `bytes` of `sampleBytes`-byte samples of `channels` channels at `rate` resampled to
// `outRate`, read whole; the output's 32-bit samples as doubles (full scale 1.0). A gtest
// failure when the resampler does not start or a read fails.
Samples Resampled(const std::vector<uint8_t>& bytes, int sampleBytes, int channels, int32_t rate,
                  int32_t outRate);

// The 32-bit little-endian samples of `bytes`, full scale 1.0.
Samples S32AsDoubles(const std::vector<uint8_t>& bytes);

// The frames of channel `channel` (of `channels`) in [from, to) of `samples`.
Samples Channel(const Samples& samples, int channels, int channel, int64_t from, int64_t to);

// The least-squares fit of a sine of `hz` at `rate` to `samples`, whose first sample is at
// frame `first`: its amplitude, and the RMS of what is left after it is taken out.
struct ToneFit {
    double amplitude = 0;
    double residualRms = 0;
};
ToneFit FitTone(const Samples& samples, double hz, int32_t rate, int64_t first);

// The RMS of `samples`, and of their difference from `ideal`.
double Rms(const Samples& samples);
double ErrorRms(const Samples& samples, const Samples& ideal);

// 20 log10(value), the level of an amplitude or an RMS against full scale (1.0).
double Db(double value);

}  // namespace media_test
