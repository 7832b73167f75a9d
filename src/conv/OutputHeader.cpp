#include "conv/OutputHeader.h"

#include <cstring>

namespace conv {

namespace {

void Put32(uint8_t* dst, uint32_t value) {
    dst[0] = static_cast<uint8_t>(value);
    dst[1] = static_cast<uint8_t>(value >> 8);
    dst[2] = static_cast<uint8_t>(value >> 16);
    dst[3] = static_cast<uint8_t>(value >> 24);
}

void Put16(uint8_t* dst, uint16_t value) {
    dst[0] = static_cast<uint8_t>(value);
    dst[1] = static_cast<uint8_t>(value >> 8);
}

void PutId(uint8_t* dst, const char (&id)[5]) { std::memcpy(dst, id, 4); }

}  // namespace

std::array<uint8_t, 4> LittleEndian32(uint32_t value) {
    std::array<uint8_t, 4> bytes{};
    Put32(bytes.data(), value);
    return bytes;
}

void SetDataBytes(OutputHeaderBytes& header, uint32_t dataBytes) {
    Put32(header.data() + kRiffSizeOffset, dataBytes + kRiffSizeOverhead);
    Put32(header.data() + kDataSizeOffset, dataBytes);
}

OutputHeaderBytes OutputWavHeader(int16_t outChannels, int32_t freq, uint32_t dataBytes) {
    OutputHeaderBytes h{};
    uint8_t* p = h.data();
    // The product can pass 32 bits for absurd rates; the field keeps its low 32 bits.
    const int64_t bytesPerSecond = int64_t{freq} * 4 * int64_t{outChannels};

    PutId(p + 0, "RIFF");
    Put32(p + kRiffSizeOffset, dataBytes + kRiffSizeOverhead);
    PutId(p + 8, "WAVE");
    PutId(p + 12, "fmt ");
    Put32(p + 16, 18);                                      // fmt chunk size
    Put16(p + 20, 1);                                       // PCM
    Put16(p + 22, static_cast<uint16_t>(outChannels));      // channels
    Put32(p + 24, static_cast<uint32_t>(freq));             // frames per second
    Put32(p + 28, static_cast<uint32_t>(bytesPerSecond));   // bytes per second
    Put16(p + 32, static_cast<uint16_t>(outChannels * 4));  // bytes per frame
    Put16(p + 34, 32);                                      // bits per sample
    Put16(p + 36, 0);                                       // extension size
    PutId(p + 38, "data");
    Put32(p + kDataSizeOffset, dataBytes);
    return h;
}

}  // namespace conv
