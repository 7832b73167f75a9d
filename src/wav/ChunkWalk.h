// The pieces the header reader is made of: little-endian fields, chunk ids, a read cursor, and
// the search for a chunk id, which walks the chunks by their size fields and falls back to a
// byte scan only where the sizes cannot be followed.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "wav/ByteSource.h"

namespace wav {

// Little-endian fields of the bytes at `p`.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A chunk id with room for the terminator that lets it be logged as a string.
struct ChunkId {
    char bytes[5] = {};
    std::string Text() const { return std::string(bytes); }  // ends at the first zero byte
    bool Is(const char* id) const { return std::memcmp(bytes, id, 4) == 0; }
};

// Sequential reads that do not judge the count delivered: what the bytes do not hold
// reads as zeros, and the position moves past what was delivered.
struct Cursor {
    explicit Cursor(ByteSource& s) : source(s) {}
    // Fills `buffer` with the next `count` bytes, zeros where the source ends first.
    void ReadUnchecked(void* buffer, size_t count);
    ChunkId Id();
    uint32_t U32();
    // Moves `count` bytes on, but not past the end of the bytes.
    void SkipWithinSource(int64_t count);

    ByteSource& source;
    int64_t position = 0;
};

enum class FindEnd { Found, EndOfBytes, ScanLimitReached };
// Where the fallback byte scan starts, relative to the chunk the search starts from.
enum class ScanStart { AfterId = 4, AfterSize = 8 };

// Finds the chunk `id` from the chunk that starts at `chunkStart`, going from chunk to
// chunk by the size fields (plus the pad byte after an odd size). Found: the cursor stands
// just past the found id. EndOfBytes: no complete chunk header was left; the cursor stands
// at the end. When the walk breaks (an id that is not four printable ASCII bytes, or a
// payload that runs past the end), the byte scan looks at the raw bytes from `scanStart`
// instead, for at most 32768 bytes, and its first match wins.
FindEnd FindChunk(ByteSource& source, Cursor& cursor, int64_t chunkStart, const char* id,
                  ScanStart scanStart);

}  // namespace wav
