#include "wav/PresentedWav.h"

#include <algorithm>

namespace wav {

namespace {

constexpr uint32_t kToTheEnd = 0xFFFFFFFFu;  // a size that says "to the end", or "in ds64"
constexpr uint32_t kFmtPayloadBytes = 16;
constexpr uint32_t kDs64PayloadBytes = 28;
constexpr int64_t kChunkHeadBytes = 8;
const uint8_t kPad = 0;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

uint64_t ChunkBytes(const std::vector<ChunkExtent>& chunks) {
    uint64_t bytes = 0;
    for (const ChunkExtent& chunk : chunks) bytes += chunk.bytes;
    return bytes;
}

// The bytes that RIFF's size counts before the samples: "WAVE", the fmt chunk, `between`
// bytes of other chunks and the data chunk's id and size.
uint64_t RiffBytesBeforeSamples(uint64_t between) {
    return 4 + kChunkHeadBytes + kFmtPayloadBytes + between + kChunkHeadBytes;
}

// Whether `sampleBytes` samples (-1: not known) after `between` bytes of other chunks pass
// what RIFF's sizes describe (below 0xFFFFFFFF, which says "to the end").
bool NeedsRf64(int64_t sampleBytes, uint64_t between) {
    if (sampleBytes < 0) return false;
    const auto samples = static_cast<uint64_t>(sampleBytes);
    return RiffBytesBeforeSamples(between) + samples + (samples & 1) >= kToTheEnd;
}

// The RIFF (or RF64 and ds64) head and the fmt chunk of `sampleBytes` samples (-1: not
// known) after `between` bytes of other chunks.
std::vector<uint8_t> Head(const PresentedFormat& format, int64_t sampleBytes, uint64_t between) {
    const uint64_t riffBytes = RiffBytesBeforeSamples(between);
    const bool known = sampleBytes >= 0;
    const uint64_t samples = known ? static_cast<uint64_t>(sampleBytes) : 0;
    const uint64_t pad = samples & 1;
    const bool rf64 = NeedsRf64(sampleBytes, between);
    std::vector<uint8_t> head;
    PutId(head, rf64 ? "RF64" : "RIFF");
    Put32(head, known && !rf64 ? static_cast<uint32_t>(riffBytes + samples + pad) : kToTheEnd);
    PutId(head, "WAVE");
    if (rf64) {
        PutId(head, "ds64");
        Put32(head, kDs64PayloadBytes);
        Put64(head, riffBytes + kChunkHeadBytes + kDs64PayloadBytes + samples + pad);
        Put64(head, samples);
        Put64(head, samples / static_cast<uint64_t>(format.FrameBytes()));
        Put32(head, 0);  // no table of other chunks' sizes
    }
    const uint32_t frameBytes = static_cast<uint32_t>(format.FrameBytes());
    PutId(head, "fmt ");
    Put32(head, kFmtPayloadBytes);
    Put16(head, 1);  // PCM
    Put16(head, static_cast<uint16_t>(format.channels));
    Put32(head, static_cast<uint32_t>(format.rate));
    Put32(head, static_cast<uint32_t>(format.rate) * frameBytes);
    Put16(head, frameBytes);
    Put16(head, static_cast<uint32_t>(8 * format.sampleBytes));
    return head;
}

// The data chunk's id and size: the samples' length, or 0xFFFFFFFF for one that is not
// known or stands in ds64.
std::vector<uint8_t> DataHead(int64_t sampleBytes, uint64_t between) {
    std::vector<uint8_t> head;
    PutId(head, "data");
    const bool stated = sampleBytes >= 0 && !NeedsRf64(sampleBytes, between);
    Put32(head, stated ? static_cast<uint32_t>(sampleBytes) : kToTheEnd);
    return head;
}

}  // namespace

bool PresentedWav::HoldsFrames(const PresentedFormat& format) {
    return format.channels > 0 && format.sampleBytes > 0 && format.FrameBytes() <= 0xFFFF;
}

PresentedWav::PresentedWav(ByteSource& samples, const PresentedFormat& format,
                           int64_t sampleBytes, std::vector<ChunkExtent> chunks)
    : samples_(samples),
      sampleBytes_(sampleBytes),
      head_(Head(format, sampleBytes, ChunkBytes(chunks))),
      dataHead_(DataHead(sampleBytes, ChunkBytes(chunks))),
      headSource_(head_.data(), head_.size()),
      dataHeadSource_(dataHead_.data(), dataHead_.size()),
      padSource_(&kPad, 1) {
    Append(headSource_, 0, static_cast<int64_t>(head_.size()));
    for (const ChunkExtent& chunk : chunks)
        Append(*chunk.source, chunk.offset, static_cast<int64_t>(chunk.bytes));
    Append(dataHeadSource_, 0, static_cast<int64_t>(dataHead_.size()));
    sampleStart_ = pieces_.back().start + pieces_.back().length;
    Append(samples_, 0, sampleBytes);
    // The pad byte after an odd number of sample bytes, which the RIFF size counts.
    if (sampleBytes > 0 && sampleBytes % 2 != 0) Append(padSource_, 0, 1);
}

void PresentedWav::Append(ByteSource& source, int64_t sourceOffset, int64_t length) {
    const int64_t start = pieces_.empty() ? 0 : pieces_.back().start + pieces_.back().length;
    if (length != 0) pieces_.push_back({start, length, &source, sourceOffset});
}

ssize_t PresentedWav::ReadAt(int64_t offset, void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const int64_t at = offset + static_cast<int64_t>(done);
        const auto piece = std::find_if(pieces_.begin(), pieces_.end(), [at](const Piece& p) {
            return at >= p.start && (p.length < 0 || at < p.start + p.length);
        });
        if (piece == pieces_.end()) break;  // past the end
        size_t want = count - done;
        if (piece->length >= 0)
            want = static_cast<size_t>(
                std::min<int64_t>(static_cast<int64_t>(want), piece->start + piece->length - at));
        const ssize_t got =
            piece->source->ReadAt(piece->sourceOffset + (at - piece->start), out + done, want);
        if (got < 0) return -1;
        done += static_cast<size_t>(got);
        if (static_cast<size_t>(got) < want) break;  // that source ended: so do these bytes
    }
    return static_cast<ssize_t>(done);
}

int64_t PresentedWav::LengthUpTo(int64_t limit) {
    if (limit <= sampleStart_) return limit;
    if (sampleBytes_ >= 0) return std::min(limit, sampleStart_ + sampleBytes_ + (sampleBytes_ & 1));
    return sampleStart_ + samples_.LengthUpTo(limit - sampleStart_);
}

}  // namespace wav
