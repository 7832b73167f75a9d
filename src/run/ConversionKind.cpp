#include "run/ConversionKind.h"

#include <stdexcept>

#include "conv/ChannelSpread.h"
#include "conv/S32Transform.h"

namespace {

// The samples of the whole frames in `inBytes`; bytes at the end of a block that do not
// make a whole frame are dropped, so the data size is a multiple of the block align.
int64_t WholeFrameSamples(int64_t inBytes, const InputFrame& frame) {
    return inBytes / frame.Bytes() * frame.channelCount;
}

}  // namespace

size_t ConversionKind::BufferBytes() const {
    const size_t own = fourChannel_ ? 2 * kBlockOutputBytes : kBlockOutputBytes;
    if (input_.channelCount < 1 || OutChannels() == OwnChannels()) return own;
    const auto widened = static_cast<size_t>(FramesPerBlock()) *
                         static_cast<size_t>(OutChannels()) * kOutputSampleBytes;
    return widened > own ? widened : own;
}

int64_t ConversionKind::OutputBytes(int64_t inBytes) const {
    // Every whole frame becomes a frame of OutChannels() 32-bit samples: the input's
    // channels, or four (two for every stereo sample), then the silent ones.
    const int64_t frames = WholeFrameSamples(inBytes, input_) / input_.channelCount;
    return frames * OutChannels() * kOutputSampleBytes;
}

size_t ConversionKind::Expand(uint8_t* buffer, size_t blockBytes) const {
    const auto samples =
        static_cast<size_t>(WholeFrameSamples(static_cast<int64_t>(blockBytes), input_));
    const bool expanded = fourChannel_
                              ? conv::ExpandTo4ch(buffer, samples / 2, input_.sampleBytes, options_)
                              : conv::ExpandToS32(buffer, samples, input_.sampleBytes);
    if (!expanded) throw std::logic_error("no transform for this sample width");
    if (OutChannels() > OwnChannels())
        (void)conv::SpreadToChannels(buffer, samples / static_cast<size_t>(input_.channelCount),
                                     OwnChannels(), OutChannels());
    return static_cast<size_t>(OutputBytes(static_cast<int64_t>(blockBytes)));
}
