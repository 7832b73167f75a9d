// Everything in which the same-channel and the four-channel conversion differ, so that the
// conversion driver's block loop is the same for both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conv/FourChannelTransform.h"
#include "conv/InputWidths.h"
#include "run/InputFormat.h"
#include "run/OutputLayout.h"

// The output of one block of the same-channel conversion: 32768 stereo frames of 32-bit
// samples. Every input block is read so that its output fills this much (times the factor
// by which the four-channel conversion widens stereo frames).
constexpr int kBlockOutputBytes = 262144;

// A block's input fits the buffer of its output, so that it expands in place.
static_assert(conv::kWidestInputSampleBytes <= kOutputSampleBytes);

// A conversion, and once a plan has bound it to its input (ForInput), that input's frame:
// the kind holds the frame, so that nothing hands it back on every call.
class ConversionKind {
public:
    static ConversionKind SameChannels() { return ConversionKind(false, {}); }
    static ConversionKind FourChannels(const conv::FourChannelOptions& options) {
        return ConversionKind(true, options);
    }

    // The same conversion of input in `frame`.
    ConversionKind ForInput(const InputFrame& frame) const {
        ConversionKind bound = *this;
        bound.input_ = frame;
        return bound;
    }
    const InputFrame& Input() const { return input_; }
    // The same conversion written into `channels` channels: its own first, then silent
    // ones. A count below its own (0 among them) leaves it its own.
    ConversionKind WithOutChannels(int16_t channels) const {
        ConversionKind widened = *this;
        widened.outChannels_ = channels;
        return widened;
    }

    bool FourChannel() const { return fourChannel_; }
    // The channels the conversion itself makes: the input's, or four.
    int16_t OwnChannels() const { return fourChannel_ ? 4 : input_.channelCount; }
    int16_t OutChannels() const {
        return outChannels_ > OwnChannels() ? outChannels_ : OwnChannels();
    }
    // The frames of a block: those whose same-channel output fills kBlockOutputBytes, in
    // both conversions (bound kinds only).
    int FramesPerBlock() const {
        return kBlockOutputBytes / (input_.channelCount * kOutputSampleBytes);
    }
    // The work buffer: one block of input, expanded in place to its output, which is never
    // smaller than the input. Four-channel input is always stereo, so its blocks double;
    // a bound kind's silent channels widen them further.
    size_t BufferBytes() const;
    // The output bytes for `inBytes` bytes of samples.
    int64_t OutputBytes(int64_t inBytes) const;
    // Expands the block of `blockBytes` input bytes at the start of `buffer` in place and
    // returns the bytes of output there. Throws std::logic_error for a sample width the
    // transforms do not take (the plan refuses such input before).
    size_t Expand(uint8_t* buffer, size_t blockBytes) const;

private:
    ConversionKind(bool fourChannel, const conv::FourChannelOptions& options)
        : fourChannel_(fourChannel), options_(options) {}

    bool fourChannel_;
    conv::FourChannelOptions options_;
    InputFrame input_;
    int16_t outChannels_ = 0;  // as asked; OutChannels() is what is written
};
