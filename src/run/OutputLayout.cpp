#include "run/OutputLayout.h"

#include <cstring>

namespace {

void Put32(uint8_t* dst, uint32_t value) {
    dst[0] = static_cast<uint8_t>(value);
    dst[1] = static_cast<uint8_t>(value >> 8);
    dst[2] = static_cast<uint8_t>(value >> 16);
    dst[3] = static_cast<uint8_t>(value >> 24);
}

void Put64(uint8_t* dst, uint64_t value) {
    Put32(dst, static_cast<uint32_t>(value));
    Put32(dst + 4, static_cast<uint32_t>(value >> 32));
}

void Put16(uint8_t* dst, uint16_t value) {
    dst[0] = static_cast<uint8_t>(value);
    dst[1] = static_cast<uint8_t>(value >> 8);
}

void PutId(uint8_t* dst, const char (&id)[5]) { std::memcpy(dst, id, 4); }

// The 18-byte PCM fmt payload of 32-bit samples.
void PutFmtPayload(uint8_t* p, const OutputFormat& format) {
    // The product can pass 32 bits for absurd rates; the field keeps its low 32 bits.
    const int64_t bytesPerSecond = int64_t{format.freq} * 4 * int64_t{format.outChannels};
    Put16(p + 0, 1);                                               // PCM
    Put16(p + 2, static_cast<uint16_t>(format.outChannels));       // channels
    Put32(p + 4, static_cast<uint32_t>(format.freq));              // frames per second
    Put32(p + 8, static_cast<uint32_t>(bytesPerSecond));           // bytes per second
    Put16(p + 12, static_cast<uint16_t>(format.outChannels * 4));  // bytes per frame
    Put16(p + 14, 32);                                             // bits per sample
    Put16(p + 16, 0);                                              // extension size
}

class Riff final : public OutputLayout {
public:
    size_t HeaderBytes() const override { return kRiffHeaderBytes; }
    uint64_t MaxDataBytes() const override { return kMaxRiffDataBytes; }
    Span SizeFields() const override {
        return {kRiffSizeOffset, kRiffHeaderBytes - kRiffSizeOffset};
    }
    void WriteHeader(uint8_t* p, const OutputFormat& format, uint64_t dataBytes,
                     uint64_t frames) const override {
        PutId(p + 0, "RIFF");
        PutId(p + 8, "WAVE");
        PutId(p + 12, "fmt ");
        Put32(p + 16, 18);  // fmt chunk size
        PutFmtPayload(p + 20, format);
        PutId(p + 38, "data");
        SetSizes(p, dataBytes, frames);
    }
    void SetSizes(uint8_t* p, uint64_t dataBytes, uint64_t /*frames*/) const override {
        const auto bytes = static_cast<uint32_t>(dataBytes);
        Put32(p + kRiffSizeOffset, bytes + kRiffSizeOverhead);
        Put32(p + kDataSizeOffset, bytes);
    }
};

class Rf64 final : public OutputLayout {
public:
    size_t HeaderBytes() const override { return kRf64HeaderBytes; }
    uint64_t MaxDataBytes() const override { return UINT64_MAX - kRf64SizeOverhead; }
    Span SizeFields() const override { return {kRf64SizesOffset, 24}; }
    void WriteHeader(uint8_t* p, const OutputFormat& format, uint64_t dataBytes,
                     uint64_t frames) const override {
        PutId(p + 0, "RF64");
        // The 32-bit sizes say: look in ds64.
        Put32(p + 4, 0xFFFFFFFFu);
        PutId(p + 8, "WAVE");
        PutId(p + 12, "ds64");
        Put32(p + 16, 28);  // ds64 chunk size
        SetSizes(p, dataBytes, frames);
        Put32(p + 44, 0);  // no table of other chunks' sizes
        PutId(p + 48, "fmt ");
        Put32(p + 52, 18);  // fmt chunk size
        PutFmtPayload(p + 56, format);
        PutId(p + 74, "data");
        Put32(p + 78, 0xFFFFFFFFu);
    }
    void SetSizes(uint8_t* p, uint64_t dataBytes, uint64_t frames) const override {
        Put64(p + kRf64SizesOffset, dataBytes + kRf64SizeOverhead);  // RIFF size
        Put64(p + kRf64SizesOffset + 8, dataBytes);                  // data size
        Put64(p + kRf64SizesOffset + 16, frames);                    // sample count
    }
};

}  // namespace

const OutputLayout& RiffLayout() {
    static const Riff riff;
    return riff;
}

const OutputLayout& Rf64Layout() {
    static const Rf64 rf64;
    return rf64;
}

std::vector<uint8_t> OutputWavHeader(int16_t outChannels, int32_t freq, uint32_t dataBytes) {
    std::vector<uint8_t> header(kRiffHeaderBytes);
    RiffLayout().WriteHeader(header.data(), {outChannels, freq}, dataBytes, 0);
    return header;
}
