// Which inputs the conversions take: one rule for input selection, the conversion driver
// and the command-line tool's messages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "run/Outcome.h"

// What the fmt chunk says of the samples.
struct SampleFormat {
    uint16_t formatTag = 0;
    // The sub-format of an extensible fmt chunk, when its payload holds one.
    std::optional<std::array<uint8_t, 16>> subFormat;
    int32_t freq = 0;
    int16_t channelCount = 0;
    int16_t nblock = 0;
    int16_t nbit = 0;
    // The samples are a decoder's presentation of another file (FLAC, float WAV, ...), not
    // a WAV file's own: the conversions take its 32-bit samples too.
    bool decoded = false;
};

// One frame of the input as a conversion reads it: how many samples it holds (one per
// channel) and how many bytes each sample takes.
struct InputFrame {
    int16_t channelCount = 0;
    int sampleBytes = 0;
    int64_t Bytes() const { return int64_t{channelCount} * sampleBytes; }
};

// Bytes per sample of a format the conversions take: 3 for packed 24-bit samples, 2 for
// 16-bit samples, 4 for 32-bit samples of a decoded input (a WAV file's own 32-bit samples
// are refused, as the window has always refused them), 0 for anything else. The block align
// per channel decides the packing, by integer division: a stereo block align of 6 or 7 is
// packed 24-bit, 4 or 5 is 16-bit, and a channel count below 1 has none. The one rule for
// the widths a header describes: input selection, the plans and the command line's choice
// of a decoder all ask here.
int InputSampleBytes(const SampleFormat& format);

// The frame of `format`'s samples (sample bytes 0 for a format the conversions do not take).
InputFrame FrameOf(const SampleFormat& format);

// Whether the header reader's own path converts a WAV file of these samples as they stand:
// integer PCM of 16 or packed 24 bits. The command line has a decoder present the others.
bool ReaderTakesSamples(const SampleFormat& format);

// Why the samples cannot be taken as integer PCM at a usable rate, in the command line's
// words ("not PCM (format tag 0xF1AC)", "sample rate 0"); empty when they can. PCM is format
// tag 1, or the extensible tag 0xFFFE with the PCM sub-format; the rate must be a positive
// signed 32-bit number.
std::string EncodingProblem(const SampleFormat& format);

// Whether (1) offers (2) for this input: Done, NotStereo or UnsupportedFormat (with the
// encoding's problem as its detail, when that is the reason).
Result InputSelectionOutcome(const SampleFormat& format);

// Why a conversion refuses this input: NoDataChunk, BadChannelCount, UnsupportedWidth
// (with the encoding's problem as its detail, when that is the reason) or
// FourChannelNeedsStereo; Done when it takes it.
Result ConversionRefusal(bool fourChannel, bool dataChunkFound, const SampleFormat& format);

// Why a conversion refuses packed samples of `frame` at `freq` that no WAV header describes
// (a decoded input): BadChannelCount, UnsupportedWidth (a sample width the transforms do not
// take, or a rate below 1 with "sample rate N" as its detail) or FourChannelNeedsStereo;
// Done when it takes them.
Result PackedInputRefusal(bool fourChannel, const InputFrame& frame, int32_t freq);
