#include "wav/HeaderReader.h"

#include <algorithm>
#include <cstring>

#include "wav/ChunkWalk.h"

namespace wav {

namespace {

std::string Decimal(int64_t value) { return std::to_string(value); }
// Where the sub-format GUID of an extensible fmt payload stands.
constexpr size_t kSubFormatStart = 24;
constexpr size_t kSubFormatEnd = 40;

// A chunk's size is logged as the unsigned number it is: 0xFFFFFFFF shows as 4294967295.
std::string SizeText(uint32_t value) { return Decimal(value); }
// The other 32-bit fields are logged as signed numbers: 0xFFFFFFFF shows as -1.
std::string SignedText(uint32_t value) { return Decimal(static_cast<int32_t>(value)); }

// The RIFF and fmt reading of one call: sequential fixed-size reads that do not judge the
// count delivered (what the file does not hold reads as zeros), over a cursor that the
// chunk walk may move.
class Reader {
public:
    explicit Reader(ByteSource& source) : source_(source), cursor_(source) {}

    Header Read() {
        ChunkId riffId = cursor_.Id();
        header_.riffId = riffId.Text();
        Log(header_.riffId);
        header_.riffSize = cursor_.U32();
        Log(SizeText(header_.riffSize));
        header_.formType = cursor_.Id().Text();
        Log(header_.formType);
        Log("+sub chanck 1");

        const ChunkId firstId = cursor_.Id();
        header_.firstChunkId = firstId.Text();
        ReadDs64(riffId);
        if (!firstId.Is("fmt ")) {
            Log("error:head is not fmt ");
            const FindEnd end = FindChunk(source_, cursor_, 12, "fmt ", ScanStart::AfterId);
            if (end == FindEnd::Found) Log(" find <fmt >");
            if (end == FindEnd::ScanLimitReached) {
                header_.fmtFound = false;
                return header_;
            }
        }
        // Deliberately the id read at offset 12, not the one the search found.
        Log(header_.firstChunkId);
        ReadFmt();
        ReadSecondChunk();
        header_.sampleStart = cursor_.position;
        return header_;
    }

private:
    void Log(std::string line) { header_.lines.push_back(std::move(line)); }

    // RF64 keeps its true sizes in the ds64 chunk at offset 12.
    void ReadDs64(const ChunkId& riffId) {
        if (!riffId.Is("RF64")) return;
        uint8_t head[8] = {};
        if (source_.ReadAt(12, head, 8) != 8 || std::memcmp(head, "ds64", 4) != 0) return;
        const uint32_t size = Le32(head + 4);
        uint8_t payload[16];
        if (size < 16 || !source_.Reaches(20 + int64_t{size}) ||
            source_.ReadAt(20, payload, 16) != 16)
            return;
        header_.ds64DataSize = Le32(payload + 8) | (uint64_t{Le32(payload + 12)} << 32);
    }

    void ReadFmt() {
        const uint32_t fmtSize = cursor_.U32();
        header_.fmtChunkSize = static_cast<int32_t>(fmtSize);
        Log(SizeText(fmtSize));
        // fmtRecord keeps the first 20 payload bytes, and the extensible form's sub-format
        // (bytes 24 to 39) is kept when the payload holds it; the rest of a longer payload
        // is skipped so that the next chunk id is read where it stands. A negative size
        // reads nothing. No pad byte is skipped after an odd size.
        if (header_.fmtChunkSize > 0) {
            uint8_t payload[kSubFormatEnd] = {};
            const auto kept =
                std::min<size_t>(static_cast<size_t>(header_.fmtChunkSize), sizeof payload);
            cursor_.ReadUnchecked(payload, kept);
            cursor_.SkipWithinSource(header_.fmtChunkSize - static_cast<int64_t>(kept));
            std::copy(payload, payload + sizeof header_.fmtRecord, header_.fmtRecord);
            if (kept == sizeof payload) {
                header_.subFormat.emplace();
                std::copy(payload + kSubFormatStart, payload + kSubFormatEnd,
                          header_.subFormat->begin());
            }
        }
        const uint8_t* f = header_.fmtRecord;
        header_.formatTag = Le16(f);
        header_.sampleRate = static_cast<int32_t>(Le32(f + 4));
        Log(" freq=" + Decimal(header_.sampleRate));
        header_.channels = static_cast<int16_t>(Le16(f + 2));
        Log(" channel=" + Decimal(header_.channels));
        header_.avgBytesPerSec = Le32(f + 8);
        Log(" navg=" + SignedText(header_.avgBytesPerSec));
        header_.blockAlign = static_cast<int16_t>(Le16(f + 12));
        Log(" nblock=" + Decimal(header_.blockAlign));
        header_.bitsPerSample = static_cast<int16_t>(Le16(f + 14));
        Log(" nbit=" + Decimal(header_.bitsPerSample));
    }

    void ReadSecondChunk() {
        Log("+sub chanck 2");
        int64_t chunkStart = cursor_.position;
        const ChunkId secondId = cursor_.Id();
        header_.secondChunkId = secondId.Text();
        Log(header_.secondChunkId);
        header_.dataSize = cursor_.U32();
        Log(SizeText(header_.dataSize));

        // Compared as zero-terminated strings: an id with a zero byte matches neither.
        if (std::strcmp(secondId.bytes, "data") == 0) {
            header_.dataChunkFound = true;
            return;
        }
        if (std::strcmp(secondId.bytes, "fact") == 0) {
            Log("warning: fact chanck has");
            chunkStart = ChunkAfterFact(chunkStart, header_.dataSize);
            cursor_.position = chunkStart;
            const ChunkId next = cursor_.Id();
            // Deliberately logged twice.
            Log(next.Text());
            Log(next.Text());
            header_.dataSize = cursor_.U32();
            Log(SizeText(header_.dataSize));
            if (next.Is("data")) {
                header_.dataChunkFound = true;
                return;
            }
        }
        Log("error:head is not 'data' ");
        if (FindChunk(source_, cursor_, chunkStart, "data", ScanStart::AfterSize) ==
            FindEnd::Found) {
            Log(" find <data>");
            header_.dataSize = cursor_.U32();
            Log(SizeText(header_.dataSize));
            header_.dataChunkFound = true;
        }
    }

    // The chunk after a fact chunk at `factStart` of `factSize` bytes: where its size field
    // (plus the pad byte) says, when that chunk's id and size lie within the bytes;
    // otherwise 4 bytes on, as for a fact chunk of the usual size.
    int64_t ChunkAfterFact(int64_t factStart, uint32_t factSize) {
        const int64_t bySize = factStart + 8 + int64_t{factSize} + (factSize & 1);
        return source_.Reaches(bySize + 8) ? bySize : factStart + 12;
    }

    ByteSource& source_;
    Cursor cursor_;
    Header header_;
};

}  // namespace

Header ReadHeader(ByteSource& source) { return Reader(source).Read(); }

std::optional<uint64_t> ClaimedDataBytes(uint32_t dataSize,
                                         const std::optional<uint64_t>& ds64DataSize) {
    constexpr uint32_t kSizeInDs64 = 0xFFFFFFFFu;  // also what a stream's writer leaves
    if (dataSize == kSizeInDs64 && ds64DataSize) return *ds64DataSize;
    if (dataSize == 0 || dataSize == kSizeInDs64) return std::nullopt;
    return dataSize;
}

int64_t SampleDataBytes(const std::optional<uint64_t>& claimed, int64_t available) {
    if (available < 0) return 0;
    if (claimed && *claimed <= static_cast<uint64_t>(available))
        return static_cast<int64_t>(*claimed);
    return available;
}

}  // namespace wav
