#include "run/TagCopy.h"

CopiedTags CopyTagChunks(wav::ByteSource& source, const std::vector<wav::TagChunk>& chunks) {
    CopiedTags copied;
    for (const wav::TagChunk& chunk : chunks) {
        if (chunk.payloadBytes > kMaxCopiedTagBytes) {
            copied.tooLarge.push_back(chunk);
            continue;
        }
        const std::vector<uint8_t> bytes = wav::TagChunkBytes(source, chunk);
        if (bytes.empty()) {
            copied.unreadable.push_back(chunk);
            continue;
        }
        copied.bytes.insert(copied.bytes.end(), bytes.begin(), bytes.end());
    }
    return copied;
}
