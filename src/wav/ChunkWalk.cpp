#include "wav/ChunkWalk.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace wav {

namespace {

constexpr int kScanLimit = 32768;

bool PrintableId(const uint8_t* id) {
    return std::all_of(id, id + 4, [](uint8_t b) { return b >= 0x20 && b <= 0x7E; });
}

enum class WalkEnd { Found, EndOfBytes, Broken };

WalkEnd Walk(ByteSource& source, Cursor& cursor, int64_t chunkStart, const char* id) {
    for (int64_t at = chunkStart;;) {
        uint8_t head[8];
        if (source.ReadAt(at, head, 8) != 8) {
            cursor.position = source.LengthUpTo(std::numeric_limits<int64_t>::max());
            return WalkEnd::EndOfBytes;
        }
        if (std::memcmp(head, id, 4) == 0) {
            cursor.position = at + 4;
            return WalkEnd::Found;
        }
        const uint32_t size = Le32(head + 4);
        const int64_t payloadEnd = at + 8 + int64_t{size};
        if (!PrintableId(head) || !source.Reaches(payloadEnd)) return WalkEnd::Broken;
        at = payloadEnd + (size & 1);
    }
}

// The last four bytes read compared with `id`, one byte at a time, as the window moves.
FindEnd Scan(ByteSource& source, Cursor& cursor, int64_t from, const char* id) {
    uint8_t bytes[kScanLimit];
    const ssize_t got = std::max<ssize_t>(0, source.ReadAt(from, bytes, sizeof bytes));
    for (ssize_t i = 3; i < got; ++i) {
        if (std::memcmp(bytes + i - 3, id, 4) == 0) {
            cursor.position = from + i + 1;
            return FindEnd::Found;
        }
    }
    cursor.position = from + got;
    return got == kScanLimit ? FindEnd::ScanLimitReached : FindEnd::EndOfBytes;
}

}  // namespace

void Cursor::ReadUnchecked(void* buffer, size_t count) {
    std::memset(buffer, 0, count);
    const ssize_t got = source.ReadAt(position, buffer, count);
    if (got > 0) position += got;
}

ChunkId Cursor::Id() {
    ChunkId id;
    ReadUnchecked(id.bytes, 4);
    return id;
}

uint32_t Cursor::U32() {
    uint8_t b[4];
    ReadUnchecked(b, 4);
    return Le32(b);
}

void Cursor::SkipWithinSource(int64_t count) {
    if (count <= 0) return;
    position = std::max(position, source.LengthUpTo(position + count));
}

FindEnd FindChunk(ByteSource& source, Cursor& cursor, int64_t chunkStart, const char* id,
                  ScanStart scanStart) {
    switch (Walk(source, cursor, chunkStart, id)) {
    case WalkEnd::Found:
        return FindEnd::Found;
    case WalkEnd::EndOfBytes:
        return FindEnd::EndOfBytes;
    case WalkEnd::Broken:
        break;
    }
    return Scan(source, cursor, chunkStart + static_cast<int>(scanStart), id);
}

}  // namespace wav
