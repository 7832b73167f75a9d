/*
 * Holds a list of tag chunks against the input's bytes and its header, compares two such lists,
 * and prints them for reports. TagChunksProblem goes through the list once, carrying the end of
 * the previous chunk and the total of the copies, and returns the first problem it meets as text.
 */
#include "TagChunkCheck.h"

#include <cstring>

#include "wav/ChunkWalk.h"

namespace {

std::string Where(const wav::TagChunk& chunk) {
    return chunk.id + "@" + std::to_string(chunk.offset) + "+" + std::to_string(chunk.payloadBytes);
}

}  // namespace

std::string TagChunksText(const std::vector<wav::TagChunk>& chunks) {
    std::string text;
    for (const wav::TagChunk& chunk : chunks) text += (text.empty() ? "" : " ") + Where(chunk);
    return text.empty() ? "none" : text;
}

// Compares position by position, so the same chunks in another order count as different.
bool SameTagChunks(const std::vector<wav::TagChunk>& a, const std::vector<wav::TagChunk>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].offset != b[i].offset ||
            a[i].payloadBytes != b[i].payloadBytes)
            return false;
    return true;
}

std::string TagChunksProblem(const std::vector<uint8_t>& input, const wav::Header& header,
                             int64_t available, const std::vector<wav::TagChunk>& chunks) {
    const auto size = static_cast<int64_t>(input.size());
    // Past this line, a header without a data chunk comes only with an empty list, so the limits
    // computed from its sampleStart are not used by the loop.
    if (!header.dataChunkFound && !chunks.empty()) return "tags kept without a data chunk";
    // The data chunk's id and size stand before the samples; the chunks after them start
    // past the sample bytes that a conversion takes.
    const int64_t beforeEnd = header.sampleStart - 8;
    // Matters only when `available` is not negative: for a stream, the loop rejects a chunk after
    // the samples before it looks at this limit.
    const int64_t samplesEnd = header.sampleStart + wav::SampleDataBytes(header, available);
    int64_t previousEnd = 12;  // the chunk list starts after "RIFF", its size and "WAVE"
    uint64_t total = 0;
    for (const wav::TagChunk& chunk : chunks) {
        const std::string where = Where(chunk);
        if (chunk.id.size() != 4 || !wav::IsTagChunkId(chunk.id.c_str()))
            return where + ": not a tag chunk id";
        // Id and size field take 8 bytes, the pad byte is not counted: LIST@36+10 ends at 54. The
        // 64-bit sum keeps a payload size near 2^32 from wrapping.
        const int64_t end = chunk.offset + 8 + int64_t{chunk.payloadBytes};
        if (chunk.offset < previousEnd)
            return where + ": starts before the end of the chunk list's previous part (" +
                   std::to_string(previousEnd) + ")";
        if (end > size) return where + ": runs past the input's " + std::to_string(size) + " bytes";
        // The two tests above must come first: they keep the offset at 12 or more and the end
        // within the input, so these reads stay inside the buffer.
        if (std::memcmp(input.data() + chunk.offset, chunk.id.data(), 4) != 0 ||
            wav::Le32(input.data() + chunk.offset + 4) != chunk.payloadBytes)
            return where + ": the input holds another id or size there";
        // A chunk may end exactly where the data chunk begins: with samples at 62, LIST@36+10 ends
        // at 54 and passes.
        if (chunk.offset < header.sampleStart && end > beforeEnd)
            return where + ": runs into the data chunk at " + std::to_string(beforeEnd);
        if (chunk.offset >= header.sampleStart && available < 0)
            return where + ": after the samples of a stream";
        if (chunk.offset >= header.sampleStart && chunk.offset < samplesEnd)
            return where + ": inside the samples, which end at " + std::to_string(samplesEnd);
        // An odd payload is followed by a pad byte: bext@70+5 ends at 83, so the next chunk may
        // start at 84 at the earliest.
        previousEnd = end + (chunk.payloadBytes & 1);
        // A last odd chunk may lack its pad byte in the input while its copy has one, hence the
        // allowance of one byte per chunk below.
        total += chunk.Bytes();
    }
    // Each chunk's copy adds at most a pad byte to what it takes of the input.
    if (total > input.size() + chunks.size())
        return "the copies total " + std::to_string(total) + " bytes, more than the input holds";
    return "";
}
