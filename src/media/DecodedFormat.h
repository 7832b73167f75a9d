// What a decoded input is, as the block loop and the messages see it: its rate, channels
// and length, the width its samples are presented in, and the name of its container and
// codec.
#pragma once

#include <cstdint>
#include <string>

namespace media {

// How samples come out of the decoder, and so the width they are presented in.
enum class SampleReading {
    Int16,  // 16-bit integers, exactly the source's bits (2 bytes)
    Int24,  // 24-bit integers, exactly the source's bits (3 bytes)
    Int32,  // other integers (8-bit, 32-bit PCM, ...) in the upper bits of 32 (4 bytes)
    Float,  // float, double and lossy codecs: clipped to 32-bit full scale (4 bytes)
};

struct DecodedFormat {
    int32_t rate = 0;
    int16_t channels = 0;
    int64_t frames = -1;  // -1 when the decoder does not know it before the end
    SampleReading reading = SampleReading::Int32;
    int sampleBytes = 0;  // 2, 3 or 4
    std::string codec;    // for messages: "FLAC 24-bit", "Ogg Vorbis", "WAV 32-bit float"

    int64_t FrameBytes() const { return int64_t{channels} * sampleBytes; }
    // The presented bytes of the whole input, -1 when the length is not known.
    int64_t Bytes() const { return frames < 0 ? -1 : frames * FrameBytes(); }
};

// The format of an input that libsndfile opened: its format code (SF_INFO.format), rate,
// channels and frames (SF_INFO.frames).
DecodedFormat DescribeDecoded(int sndfileFormat, int rate, int channels, int64_t frames);

}  // namespace media
