#include "OutputWavCheck.h"

#include <cstring>

namespace {

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16At(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
bool IdAt(const std::vector<uint8_t>& b, size_t at, const char* id) {
    return std::memcmp(b.data() + at, id, 4) == 0;
}

std::string Mismatch(const char* field, uint64_t found, uint64_t wanted) {
    return std::string(field) + " is " + std::to_string(found) + ", expected " +
           std::to_string(wanted);
}

}  // namespace

std::string OutputWavProblem(const std::vector<uint8_t>& file, const ExpectedOutput& expected) {
    constexpr size_t kHeader = 46;
    if (file.size() < kHeader)
        return "only " + std::to_string(file.size()) + " bytes, shorter than the header";
    const uint64_t size = file.size();
    const uint32_t blockAlign = expected.channels * 4u;
    if (!IdAt(file, 0, "RIFF")) return "no \"RIFF\" at 0";
    if (U32At(file, 4) != size - 8) return Mismatch("RIFF size", U32At(file, 4), size - 8);
    if (!IdAt(file, 8, "WAVE")) return "no \"WAVE\" at 8";
    if (!IdAt(file, 12, "fmt ")) return "no \"fmt \" at 12";
    if (U32At(file, 16) != 18) return Mismatch("fmt size", U32At(file, 16), 18);
    if (U16At(file, 20) != 1) return Mismatch("format tag", U16At(file, 20), 1);
    if (U16At(file, 22) != expected.channels)
        return Mismatch("channel count", U16At(file, 22), expected.channels);
    if (U32At(file, 24) != expected.rate) return Mismatch("rate", U32At(file, 24), expected.rate);
    // The field keeps the low 32 bits of a product that absurd rates make larger.
    const auto bytesPerSecond = static_cast<uint32_t>(uint64_t{expected.rate} * blockAlign);
    if (U32At(file, 28) != bytesPerSecond)
        return Mismatch("bytes per second", U32At(file, 28), bytesPerSecond);
    if (U16At(file, 32) != blockAlign) return Mismatch("block align", U16At(file, 32), blockAlign);
    if (U16At(file, 34) != 32) return Mismatch("bits per sample", U16At(file, 34), 32);
    if (!IdAt(file, 38, "data")) return "no \"data\" at 38";
    const uint32_t dataSize = U32At(file, 42);
    if (dataSize != size - kHeader) return Mismatch("data size", dataSize, size - kHeader);
    if (dataSize % blockAlign != 0)
        return "data size " + std::to_string(dataSize) + " is not a multiple of the block align " +
               std::to_string(blockAlign);
    return {};
}
