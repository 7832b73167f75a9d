#include "run/ConversionKind.h"

#include <stdexcept>

#include "conv/S32Transform.h"

namespace {

// The samples of the whole frames in `inBytes`; bytes at the end of a block that do not
// make a whole frame are dropped, so the data size is a multiple of the block align.
int64_t WholeFrameSamples(int64_t inBytes, const InputFrame& frame) {
    return inBytes / frame.Bytes() * frame.channelCount;
}

}  // namespace

int64_t ConversionKind::OutputBytes(int64_t inBytes) const {
    const int64_t samples = WholeFrameSamples(inBytes, input_);
    // Four channels: every stereo frame (two samples) becomes four output samples.
    const int64_t outSamples = fourChannel_ ? samples * 2 : samples;
    return outSamples * kOutputSampleBytes;
}

size_t ConversionKind::Expand(uint8_t* buffer, size_t blockBytes) const {
    const auto samples =
        static_cast<size_t>(WholeFrameSamples(static_cast<int64_t>(blockBytes), input_));
    const bool expanded = fourChannel_
                              ? conv::ExpandTo4ch(buffer, samples / 2, input_.sampleBytes, options_)
                              : conv::ExpandToS32(buffer, samples, input_.sampleBytes);
    if (!expanded) throw std::logic_error("no transform for this sample width");
    return static_cast<size_t>(OutputBytes(static_cast<int64_t>(blockBytes)));
}
