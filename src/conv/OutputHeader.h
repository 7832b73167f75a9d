// The 46-byte header of the 32-bit output: RIFF, an 18-byte PCM fmt chunk, the data id.
#pragma once

#include <array>
#include <cstdint>

namespace conv {

constexpr int kOutputHeaderBytes = 46;
constexpr int kRiffSizeOffset = 4;
constexpr int kDataSizeOffset = 42;
// What the RIFF size counts besides the samples: "WAVE", the fmt chunk (8 + 18), "data" + size.
constexpr uint32_t kRiffSizeOverhead = 38;
// The largest sample data the two 32-bit size fields can describe.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kRiffSizeOverhead;

using OutputHeaderBytes = std::array<uint8_t, kOutputHeaderBytes>;

// The header for `dataBytes` bytes of 32-bit samples (dataBytes <= kMaxDataBytes).
OutputHeaderBytes OutputWavHeader(int16_t outChannels, int32_t freq, uint32_t dataBytes);

// Sets the RIFF and data sizes of `header` for `dataBytes` bytes of samples.
void SetDataBytes(OutputHeaderBytes& header, uint32_t dataBytes);

// Little-endian bytes of a 32-bit value, as the size fields are written.
std::array<uint8_t, 4> LittleEndian32(uint32_t value);

}  // namespace conv
