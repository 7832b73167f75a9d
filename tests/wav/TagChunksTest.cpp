// Which chunks the tag walk finds: the tag chunks before the data chunk and after its
// samples, in their order, the pad byte after an odd size, the end of a walk that breaks,
// and for a stream only the chunks before its samples.
#include <gtest/gtest.h>

#include "TestKit.h"
#include "wav/HeaderReader.h"
#include "wav/TagChunks.h"

namespace {

using kit::Bytes;
using kit::ByteWriter;

// "RIFF", "WAVE", a 16-byte stereo fmt chunk, `before`, the data chunk of `samples` bytes
// and `after`.
Bytes WavWith(const Bytes& before, size_t samples, const Bytes& after) {
    ByteWriter w;
    w.Id("RIFF").U32(0).Id("WAVE").Chunk("fmt ", kit::FmtPayload({}));
    w.Raw(before).Chunk("data", kit::PatternBytes(samples)).Raw(after);
    return w.bytes;
}

Bytes Chunk(const char* id, size_t payload) {
    return ByteWriter{}.Chunk(id, kit::PatternBytes(payload, 7)).bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::string Found(const std::vector<wav::TagChunk>& chunks) {
    std::string text;
    for (const wav::TagChunk& c : chunks)
        text += c.id + "@" + std::to_string(c.offset) + ":" + std::to_string(c.payloadBytes) + " ";
    return text;
}

TEST(TagChunks, AreFoundBeforeAndAfterTheSamplesInTheirOrder) {
    struct Case {
        const char* name;
        Bytes file;
        bool stream;  // the bytes after the samples cannot be read back
        const char* found;
    };
    const Case cases[] = {
        {"LIST before, bext and id3 after",
         WavWith(Chunk("LIST", 10), 8, Cat({Chunk("bext", 5), Chunk("id3 ", 4)})), false,
         "LIST@36:10 bext@70:5 id3 @84:4 "},
        {"every tag id, other chunks skipped",
         WavWith(Cat({Chunk("JUNK", 6), Chunk("iXML", 3), Chunk("cue ", 4), Chunk("fact", 4)}), 2,
                 Cat({Chunk("ID3 ", 2), Chunk("smpl", 4), Chunk("LIST", 1)})),
         false, "iXML@50:3 cue @62:4 ID3 @96:2 LIST@118:1 "},
        // An odd number of sample bytes is followed by a pad byte.
        {"after an odd data size", WavWith({}, 7, Chunk("LIST", 4)), false, "LIST@52:4 "},
        {"a stream: before only", WavWith(Chunk("LIST", 10), 8, Chunk("bext", 5)), true,
         "LIST@36:10 "},
        // A chunk that runs past the end of the bytes ends the walk.
        {"a chunk past the end",
         Cat({WavWith({}, 8, Chunk("bext", 5)), Bytes{'L', 'I', 'S', 'T', 99, 0, 0, 0}}), false,
         "bext@52:5 "},
        {"a broken id", Cat({WavWith({}, 8, Bytes{0, 1, 2, 3, 4, 0, 0, 0}), Chunk("LIST", 2)}),
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wav::MemorySource source(c.file.data(), c.file.size());
        const wav::Header header = wav::ReadHeader(source);
        ASSERT_TRUE(header.dataChunkFound);
        const int64_t available = static_cast<int64_t>(c.file.size()) - header.sampleStart;
        EXPECT_EQ(Found(wav::FindTagChunks(source, header, c.stream ? -1 : available)), c.found);
    }
}

TEST(TagChunks, AreCopiedWholeWithAZeroPadByte) {
    const Bytes list = ByteWriter{}.Id("LIST").U32(3).Text("abc").Raw({0x55}).bytes;
    const Bytes file = WavWith({}, 4, list);
    wav::MemorySource source(file.data(), file.size());
    const wav::Header header = wav::ReadHeader(source);
    const std::vector<wav::TagChunk> found =
        wav::FindTagChunks(source, header, static_cast<int64_t>(file.size()) - header.sampleStart);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(kit::Hex(wav::TagChunkBytes(source, found[0])),
              kit::Hex(ByteWriter{}.Id("LIST").U32(3).Text("abc").Raw({0}).bytes));
}

}  // namespace
