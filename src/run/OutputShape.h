// What the command line may ask of an output beyond its conversion: the sample rate it is
// written at, and more channels than the conversion makes (silent ones after its own). The
// window asks neither: an output then has the input's rate and the conversion's channels.
#pragma once

#include <cstdint>

struct OutputShape {
    enum class Rate {
        Input,    // the input's rate
        Exactly,  // `hz`, for every input of another rate
        AtMost,   // an input above `hz` goes down to the highest rate of its family at most `hz`
    };
    Rate rate = Rate::Input;
    int32_t hz = 0;
    // The output's channels; fewer than the conversion's own refuse it. 0: its own.
    int16_t channels = 0;

    bool operator==(const OutputShape&) const = default;
};

// The rates an output may be asked for, in Hz.
constexpr int32_t kMinOutputRate = 8000;
constexpr int32_t kMaxOutputRate = 768000;
// The channels an output may be asked for: as many as a WAV of 32-bit samples and the block
// loop's buffers hold comfortably.
constexpr int16_t kMaxOutputChannels = 32;

// The rate `shape` writes an input at `inRate` at. A family is 44100 or 48000 Hz times a
// power of two (11025 and 6000 belong, 5512.5 is no rate); an input above AtMost's `hz`
// takes the highest rate of its own family at most `hz`, or, when its rate is of neither
// family (or its family has none that low), the highest of either family at most `hz`.
int32_t OutputRate(const OutputShape& shape, int32_t inRate);
