// The chunks of a WAV file that carry its tags (titles, artists, broadcast and production
// metadata, cue points), found by walking the chunk list by its size fields, so that they
// can be copied into another file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wav/ByteSource.h"
#include "wav/HeaderReader.h"

namespace wav {

struct TagChunk {
    std::string id;      // the four bytes as they stand ("LIST", "bext", "id3 ", ...)
    int64_t offset = 0;  // where the chunk's id stands
    uint32_t payloadBytes = 0;
    // The chunk as it is copied: id, size, payload and the pad byte after an odd size.
    uint64_t Bytes() const { return 8 + uint64_t{payloadBytes} + (payloadBytes & 1); }
};

// Whether chunks with this id carry tags: LIST, "id3 " and "ID3 ", bext, iXML, "cue ".
bool IsTagChunkId(const char* id);

// The tag chunks of the RIFF chunk list that starts at offset 12, in their order: those
// before the data chunk that `header` found and, when `available` >= 0 (the bytes after
// the first sample byte), those after its samples too. A stream's bytes after its samples
// cannot be read back: pass -1 for it. The walk ends where the size fields cannot be
// followed (a broken id, a chunk past the end of the bytes).
std::vector<TagChunk> FindTagChunks(ByteSource& source, const Header& header, int64_t available);

// The chunk's bytes as they are copied; empty when the source cannot deliver all of them.
std::vector<uint8_t> TagChunkBytes(ByteSource& source, const TagChunk& chunk);

}  // namespace wav
