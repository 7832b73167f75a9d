#include "run/ConversionKind.h"

#include <stdexcept>

#include "conv/S32Transform.h"

namespace {

// The samples of the whole frames in `inBytes`; bytes at the end of a block that do not
// make a whole frame are dropped, so the data size is a multiple of the block align.
int64_t WholeFrameSamples(int64_t inBytes, int inSampleBytes, int16_t channel) {
    return inBytes / (int64_t{inSampleBytes} * channel) * channel;
}

}  // namespace

int64_t ConversionKind::OutputBytes(int64_t inBytes, int inSampleBytes, int16_t channel) const {
    const int64_t samples = WholeFrameSamples(inBytes, inSampleBytes, channel);
    // Four channels: every stereo frame (two samples) becomes four 32-bit samples.
    return fourChannel_ ? samples * 8 : samples * 4;
}

size_t ConversionKind::Expand(uint8_t* buffer, size_t blockBytes, int inSampleBytes,
                              int16_t channel) const {
    const auto samples = static_cast<size_t>(
        WholeFrameSamples(static_cast<int64_t>(blockBytes), inSampleBytes, channel));
    const bool expanded = fourChannel_
                              ? conv::ExpandTo4ch(buffer, samples / 2, inSampleBytes, options_)
                              : conv::ExpandToS32(buffer, samples, inSampleBytes);
    if (!expanded) throw std::logic_error("no transform for this sample width");
    return static_cast<size_t>(
        OutputBytes(static_cast<int64_t>(blockBytes), inSampleBytes, channel));
}
