#include "ConversionKind.h"

#include <stdexcept>

#include "conv/S32Transform.h"

namespace {

// The unit a block is written in: a sample, or for four channels a stereo frame. Bytes at
// the end of a block that do not make a whole unit are dropped.
int64_t Units(int64_t inBytes, int inSampleBytes, bool fourChannel) {
    const int64_t samples = inBytes / inSampleBytes;
    return fourChannel ? samples / 2 : samples;
}

}  // namespace

int64_t ConversionKind::OutputBytes(int64_t inBytes, int inSampleBytes, int16_t /*channel*/) const {
    return Units(inBytes, inSampleBytes, fourChannel_) * (fourChannel_ ? 16 : 4);
}

size_t ConversionKind::Expand(uint8_t* buffer, size_t blockBytes, int inSampleBytes,
                              int16_t channel) const {
    const auto units =
        static_cast<size_t>(Units(static_cast<int64_t>(blockBytes), inSampleBytes, fourChannel_));
    const bool expanded = fourChannel_ ? conv::ExpandTo4ch(buffer, units, inSampleBytes, options_)
                                       : conv::ExpandToS32(buffer, units, inSampleBytes);
    if (!expanded) throw std::logic_error("no transform for this sample width");
    return static_cast<size_t>(
        OutputBytes(static_cast<int64_t>(blockBytes), inSampleBytes, channel));
}
