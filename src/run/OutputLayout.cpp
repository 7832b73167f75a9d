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

// RIFF's sizes for `dataBytes` of samples and `chunkBytes` of chunks after them, when
// they fit.
bool RiffHolds(uint64_t dataBytes, uint64_t chunkBytes) {
    return dataBytes <= kMaxRiffDataBytes && chunkBytes <= kMaxRiffDataBytes - dataBytes;
}

void PutRiffStart(uint8_t* p, const OutputFormat& format) {
    PutId(p + 0, "RIFF");
    PutId(p + 8, "WAVE");
    PutId(p + 12, "fmt ");
    Put32(p + 16, 18);  // fmt chunk size
    PutFmtPayload(p + 20, format);
    PutId(p + 38, "data");
}

class Riff : public OutputLayout {
public:
    size_t HeaderBytes() const override { return kRiffHeaderBytes; }
    uint64_t MaxDataBytes() const override { return kMaxRiffDataBytes; }
    Span SizeFields() const override {
        return {kRiffSizeOffset, kRiffHeaderBytes - kRiffSizeOffset};
    }
    void WriteHeader(uint8_t* p, const OutputFormat& format, uint64_t dataBytes,
                     uint64_t frames) const override {
        PutRiffStart(p, format);
        SetSizes(p, dataBytes, frames, 0);
    }
    void SetSizes(uint8_t* p, uint64_t dataBytes, uint64_t /*frames*/,
                  uint64_t chunkBytes) const override {
        const auto bytes = static_cast<uint32_t>(dataBytes);
        Put32(p + kRiffSizeOffset, bytes + kRiffSizeOverhead + static_cast<uint32_t>(chunkBytes));
        Put32(p + kDataSizeOffset, bytes);
    }
    bool StatesSizes(uint64_t dataBytes, uint64_t chunkBytes) const override {
        return RiffHolds(dataBytes, chunkBytes);
    }
};

class OpenRiff final : public Riff {
public:
    uint64_t MaxDataBytes() const override { return UINT64_MAX; }
    void SetSizes(uint8_t* p, uint64_t dataBytes, uint64_t frames,
                  uint64_t chunkBytes) const override {
        if (RiffHolds(dataBytes, chunkBytes)) {
            Riff::SetSizes(p, dataBytes, frames, chunkBytes);
            return;
        }
        Put32(p + kRiffSizeOffset, kSizeToTheEnd);
        Put32(p + kDataSizeOffset, kSizeToTheEnd);
    }
};

// RF64's ds64 chunk (its id, size and payload) at `p`, the header's offset 12.
void PutDs64(uint8_t* p, uint64_t dataBytes, uint64_t frames, uint64_t chunkBytes) {
    PutId(p + 0, "ds64");
    Put32(p + 4, 28);                                          // ds64 chunk size
    Put64(p + 8, dataBytes + kRf64SizeOverhead + chunkBytes);  // RIFF size
    Put64(p + 16, dataBytes);                                  // data size
    Put64(p + 24, frames);                                     // sample count
    Put32(p + 32, 0);                                          // no table of other chunks' sizes
}

void PutRf64Start(uint8_t* p, const OutputFormat& format) {
    PutId(p + 8, "WAVE");
    PutId(p + 48, "fmt ");
    Put32(p + 52, 18);  // fmt chunk size
    PutFmtPayload(p + 56, format);
    PutId(p + 74, "data");
}

// The first 12 bytes and the data size of RF64: the 32-bit sizes say "look in ds64".
void PutRf64Marks(uint8_t* p) {
    PutId(p + 0, "RF64");
    Put32(p + 4, 0xFFFFFFFFu);
    Put32(p + 78, 0xFFFFFFFFu);
}

class Rf64 final : public OutputLayout {
public:
    size_t HeaderBytes() const override { return kRf64HeaderBytes; }
    uint64_t MaxDataBytes() const override { return UINT64_MAX - kRf64SizeOverhead; }
    Span SizeFields() const override { return {kRf64SizesOffset, 24}; }
    void WriteHeader(uint8_t* p, const OutputFormat& format, uint64_t dataBytes,
                     uint64_t frames) const override {
        PutRf64Start(p, format);
        PutRf64Marks(p);
        PutDs64(p + 12, dataBytes, frames, 0);
    }
    void SetSizes(uint8_t* p, uint64_t dataBytes, uint64_t frames,
                  uint64_t chunkBytes) const override {
        PutDs64(p + 12, dataBytes, frames, chunkBytes);
    }
    bool StatesSizes(uint64_t, uint64_t) const override { return true; }
};

class Growing final : public OutputLayout {
public:
    size_t HeaderBytes() const override { return kRf64HeaderBytes; }
    uint64_t MaxDataBytes() const override { return UINT64_MAX - kRf64SizeOverhead; }
    Span SizeFields() const override { return {0, kRf64HeaderBytes}; }
    void WriteHeader(uint8_t* p, const OutputFormat& format, uint64_t dataBytes,
                     uint64_t frames) const override {
        PutRf64Start(p, format);
        SetSizes(p, dataBytes, frames, 0);
    }
    void SetSizes(uint8_t* p, uint64_t dataBytes, uint64_t frames,
                  uint64_t chunkBytes) const override {
        if (dataBytes + chunkBytes > 0xFFFFFFFFu - kGrowingSizeOverhead) {
            PutRf64Marks(p);
            PutDs64(p + 12, dataBytes, frames, chunkBytes);
            return;
        }
        PutId(p + 0, "RIFF");
        Put32(p + 4, static_cast<uint32_t>(dataBytes + kGrowingSizeOverhead + chunkBytes));
        PutId(p + 12, "JUNK");
        Put32(p + 16, 28);  // the room of ds64's payload, zeros
        std::memset(p + 20, 0, 28);
        Put32(p + 78, static_cast<uint32_t>(dataBytes));
    }
    bool StatesSizes(uint64_t, uint64_t) const override { return true; }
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

const OutputLayout& OpenRiffLayout() {
    static const OpenRiff open;
    return open;
}

const OutputLayout& GrowingLayout() {
    static const Growing growing;
    return growing;
}

std::vector<uint8_t> OutputWavHeader(int16_t outChannels, int32_t freq, uint32_t dataBytes) {
    std::vector<uint8_t> header(kRiffHeaderBytes);
    RiffLayout().WriteHeader(header.data(), {outChannels, freq}, dataBytes, 0);
    return header;
}
