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

// A chunk starts with its id and its 32-bit size; the payload follows.
constexpr size_t kChunkHeaderBytes = 8;
constexpr uint32_t kFmtPayloadBytes = 18;
constexpr size_t kFmtChunkBytes = kChunkHeaderBytes + kFmtPayloadBytes;

void PutChunkHeader(uint8_t* dst, const char (&id)[5], uint32_t size) {
    PutId(dst, id);
    Put32(dst + 4, size);
}

// The fmt chunk and "data" stand in the same order in every layout, and the data size
// after them.
static_assert(kRiffFmtOffset + kFmtChunkBytes + 4 == kDataSizeOffset);
static_assert(kRf64FmtOffset + kFmtChunkBytes + 4 == kRf64DataSizeOffset);
static_assert(kDataSizeOffset + 4 == kRiffHeaderBytes);
static_assert(kRf64DataSizeOffset + 4 == kRf64HeaderBytes);
// The data chunk's id and size end every header: the leading chunks go before them.
static_assert(kRiffFmtOffset + kFmtChunkBytes + OutputLayout::kDataChunkHeaderBytes ==
              kRiffHeaderBytes);
static_assert(kRf64FmtOffset + kFmtChunkBytes + OutputLayout::kDataChunkHeaderBytes ==
              kRf64HeaderBytes);
// ds64 (or the JUNK chunk that keeps its room) between "WAVE" and fmt.
static_assert(kDs64Offset == kFormTypeOffset + 4);
static_assert(kDs64Offset + kChunkHeaderBytes == kDs64RiffSizeOffset);
static_assert(kDs64RiffSizeOffset + kDs64PayloadBytes == kRf64FmtOffset);
static_assert(kDs64TableOffset + 4 == kRf64FmtOffset);

// RF64's 32-bit sizes: "the size is ds64's".
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFFu;

// The fmt chunk of 32-bit PCM samples at `p`, then the id of the data chunk.
void PutFmtChunk(uint8_t* p, const OutputFormat& format) {
    // The product can pass 32 bits for absurd rates; the field keeps its low 32 bits.
    const int64_t bytesPerSecond = int64_t{format.freq} * format.FrameBytes();
    PutChunkHeader(p, "fmt ", kFmtPayloadBytes);
    uint8_t* payload = p + kChunkHeaderBytes;
    Put16(payload + 0, 1);                                            // PCM
    Put16(payload + 2, static_cast<uint16_t>(format.outChannels));    // channels
    Put32(payload + 4, static_cast<uint32_t>(format.freq));           // frames per second
    Put32(payload + 8, static_cast<uint32_t>(bytesPerSecond));        // bytes per second
    Put16(payload + 12, static_cast<uint16_t>(format.FrameBytes()));  // bytes per frame
    Put16(payload + 14, kOutputSampleBytes * 8);                      // bits per sample
    Put16(payload + 16, 0);                                           // extension size
    PutId(p + kFmtChunkBytes, "data");
}

// RIFF's sizes for `dataBytes` of samples and `chunkBytes` of chunks before them, when
// they fit.
bool RiffHolds(uint64_t dataBytes, uint64_t chunkBytes) {
    return dataBytes <= kMaxRiffDataBytes && chunkBytes <= kMaxRiffDataBytes - dataBytes;
}

void PutRiffStart(uint8_t* p, const OutputFormat& format) {
    PutId(p + 0, "RIFF");
    PutId(p + kFormTypeOffset, "WAVE");
    PutFmtChunk(p + kRiffFmtOffset, format);
}

class Riff : public OutputLayout {
public:
    size_t HeaderBytes() const override { return kRiffHeaderBytes; }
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

// RF64's ds64 chunk: its id, its size and its payload.
void PutDs64(uint8_t* p, uint64_t dataBytes, uint64_t frames, uint64_t chunkBytes) {
    PutChunkHeader(p + kDs64Offset, "ds64", kDs64PayloadBytes);
    Put64(p + kDs64RiffSizeOffset, dataBytes + kRf64SizeOverhead + chunkBytes);
    Put64(p + kDs64DataSizeOffset, dataBytes);
    Put64(p + kDs64FramesOffset, frames);
    Put32(p + kDs64TableOffset, 0);  // no table of other chunks' sizes
}

// What RF64 and RIFF with ds64's room share: "WAVE", the fmt chunk and "data".
void PutRf64Start(uint8_t* p, const OutputFormat& format) {
    PutId(p + kFormTypeOffset, "WAVE");
    PutFmtChunk(p + kRf64FmtOffset, format);
}

// The first 12 bytes and the data size of RF64: the 32-bit sizes say "look in ds64".
void PutRf64Marks(uint8_t* p) {
    PutId(p + 0, "RF64");
    Put32(p + kRiffSizeOffset, kSizeInDs64);
    Put32(p + kRf64DataSizeOffset, kSizeInDs64);
}

class Rf64 final : public OutputLayout {
public:
    size_t HeaderBytes() const override { return kRf64HeaderBytes; }
    Span SizeFields() const override {
        return {kDs64RiffSizeOffset, kDs64TableOffset - kDs64RiffSizeOffset};
    }
    void WriteHeader(uint8_t* p, const OutputFormat& format, uint64_t dataBytes,
                     uint64_t frames) const override {
        PutRf64Start(p, format);
        PutRf64Marks(p);
        PutDs64(p, dataBytes, frames, 0);
    }
    void SetSizes(uint8_t* p, uint64_t dataBytes, uint64_t frames,
                  uint64_t chunkBytes) const override {
        PutDs64(p, dataBytes, frames, chunkBytes);
    }
    bool StatesSizes(uint64_t, uint64_t) const override { return true; }
};

class Growing final : public OutputLayout {
public:
    size_t HeaderBytes() const override { return kRf64HeaderBytes; }
    Span SizeFields() const override { return {0, kRf64HeaderBytes}; }
    void WriteHeader(uint8_t* p, const OutputFormat& format, uint64_t dataBytes,
                     uint64_t frames) const override {
        PutRf64Start(p, format);
        SetSizes(p, dataBytes, frames, 0);
    }
    void SetSizes(uint8_t* p, uint64_t dataBytes, uint64_t frames,
                  uint64_t chunkBytes) const override {
        if (dataBytes + chunkBytes > 0xFFFFFFFFu - kRf64SizeOverhead) {
            PutRf64Marks(p);
            PutDs64(p, dataBytes, frames, chunkBytes);
            return;
        }
        PutId(p + 0, "RIFF");
        Put32(p + kRiffSizeOffset,
              static_cast<uint32_t>(dataBytes + kRf64SizeOverhead + chunkBytes));
        // The room of ds64, zeros.
        PutChunkHeader(p + kDs64Offset, "JUNK", kDs64PayloadBytes);
        std::memset(p + kDs64Offset + kChunkHeaderBytes, 0, kDs64PayloadBytes);
        Put32(p + kRf64DataSizeOffset, static_cast<uint32_t>(dataBytes));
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
