#include "wav/TagChunks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "wav/ChunkWalk.h"

namespace wav {

namespace {

bool PrintableId(const uint8_t* id) {
    return std::all_of(id, id + 4, [](uint8_t b) { return b >= 0x20 && b <= 0x7E; });
}

// Walks the chunks from `at` and collects the tag chunks, up to `end` (exclusive, for the
// chunks before the data) or to the end of the bytes (end < 0).
void Collect(ByteSource& source, int64_t at, int64_t end, std::vector<TagChunk>& found) {
    for (;;) {
        if (end >= 0 && at + 8 > end) return;
        uint8_t head[8];
        if (source.ReadAt(at, head, 8) != 8 || !PrintableId(head)) return;
        const uint32_t size = Le32(head + 4);
        const int64_t payloadEnd = at + 8 + int64_t{size};
        if (std::memcmp(head, "data", 4) == 0 && end >= 0) return;
        if ((end >= 0 && payloadEnd > end) || (end < 0 && !source.Reaches(payloadEnd))) return;
        char id[5] = {};
        std::memcpy(id, head, 4);
        if (IsTagChunkId(id)) found.push_back({std::string(id, 4), at, size});
        at = payloadEnd + (size & 1);
    }
}

}  // namespace

bool IsTagChunkId(const char* id) {
    for (const char* tag : {"LIST", "id3 ", "ID3 ", "bext", "iXML", "cue "})
        if (std::memcmp(id, tag, 4) == 0) return true;
    return false;
}

std::vector<TagChunk> FindTagChunks(ByteSource& source, const Header& header, int64_t available) {
    std::vector<TagChunk> found;
    if (!header.dataChunkFound) return found;
    // The data chunk's id and size stand just before its first sample byte.
    Collect(source, 12, header.sampleStart - 8, found);
    if (available < 0) return found;
    const int64_t dataBytes = SampleDataBytes(header, available);
    Collect(source, header.sampleStart + dataBytes + (dataBytes & 1), -1, found);
    return found;
}

std::vector<uint8_t> TagChunkBytes(ByteSource& source, const TagChunk& chunk) {
    if (chunk.Bytes() > SIZE_MAX / 2) return {};  // more than memory holds on 32-bit ARM
    std::vector<uint8_t> bytes(static_cast<size_t>(chunk.Bytes()), 0);
    const size_t whole = 8 + size_t{chunk.payloadBytes};
    if (source.ReadAt(chunk.offset, bytes.data(), whole) != static_cast<ssize_t>(whole)) return {};
    // The pad byte is written as zero whatever the input held there.
    return bytes;
}

}  // namespace wav
