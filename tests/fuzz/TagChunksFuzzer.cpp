// libFuzzer target: the input bytes are a WAV file whose tag chunks are looked for as
// --keep-tags looks for them, in a file (before and after the samples) and in a stream
// (before them only), and copied as a run copies them. It checks what a user relies on:
// every chunk kept stands in the input as described, in order, outside the samples; the
// copies are exactly the input's bytes (a zero pad byte after an odd size) and together no
// larger than the input; a stream keeps the chunks of the file that come before its samples.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "TagChunkCheck.h"
#include "run/TagCopy.h"
#include "wav/ByteSource.h"
#include "wav/HeaderReader.h"
#include "wav/TagChunks.h"

namespace {

// The copy of each chunk, then of them all, against the input's bytes.
void CheckCopies(const Bytes& input, const std::vector<wav::TagChunk>& chunks) {
    wav::MemorySource source(input.data(), input.size());
    Bytes expected;
    for (const wav::TagChunk& chunk : chunks) {
        const Bytes bytes = wav::TagChunkBytes(source, chunk);
        if (bytes.size() != chunk.Bytes())
            Fail(chunk.id + "@" + std::to_string(chunk.offset) + ": copied " +
                 std::to_string(bytes.size()) + " bytes of " + std::to_string(chunk.Bytes()));
        const size_t whole = 8 + size_t{chunk.payloadBytes};
        if (std::memcmp(bytes.data(), input.data() + chunk.offset, whole) != 0 ||
            (bytes.size() > whole && bytes.back() != 0))
            Fail(chunk.id + "@" + std::to_string(chunk.offset) +
                 ": the copy differs from the input");
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    const CopiedTags copied = CopyTagChunks(source, chunks);
    // Every chunk lies within the input, far below the size that is left out.
    if (!copied.tooLarge.empty() || !copied.unreadable.empty() || copied.bytes != expected)
        Fail("the run's copy of the tags (" + std::to_string(copied.bytes.size()) + " bytes, " +
             std::to_string(copied.tooLarge.size() + copied.unreadable.size()) +
             " left out) is not the chunks' bytes in order (" + std::to_string(expected.size()) +
             " bytes)");
}

void CheckChunks(const Bytes& input, const wav::Header& header, int64_t available,
                 const std::vector<wav::TagChunk>& chunks, const char* what) {
    const std::string problem = TagChunksProblem(input, header, available, chunks);
    if (!problem.empty())
        Fail(std::string(what) + ": " + problem + " (kept: " + TagChunksText(chunks) + ")");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes input(data, data + size);
    wav::MemorySource source(input.data(), input.size());
    const wav::Header header = wav::ReadHeader(source);
    // The bytes after the first sample byte, as the form passes them for a file.
    const int64_t available = std::max<int64_t>(0, static_cast<int64_t>(size) - header.sampleStart);

    const std::vector<wav::TagChunk> inFile = wav::FindTagChunks(source, header, available);
    CheckChunks(input, header, available, inFile, "file");
    CheckCopies(input, inFile);

    const std::vector<wav::TagChunk> inStream = wav::FindTagChunks(source, header, -1);
    CheckChunks(input, header, -1, inStream, "stream");
    std::vector<wav::TagChunk> fileBeforeSamples;
    for (const wav::TagChunk& chunk : inFile)
        if (chunk.offset < header.sampleStart) fileBeforeSamples.push_back(chunk);
    if (!SameTagChunks(inStream, fileBeforeSamples))
        Fail("a stream keeps " + TagChunksText(inStream) + ", the file before its samples " +
             TagChunksText(fileBeforeSamples));
    return 0;
}
