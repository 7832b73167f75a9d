// Tag chunks as recorders and taggers write them into WAV files, and the walk of a file's
// chunks that finds them again in an output.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TestKit.h"

namespace cli_test {

struct Chunk {
    std::string id;
    kit::Bytes whole;  // id, size, payload and pad byte
};

// The chunks of a RIFF file after "WAVE", walked by their sizes.
inline std::vector<Chunk> ChunksOf(const kit::Bytes& file) {
    std::vector<Chunk> chunks;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = kit::Le32(file, at + 4);
        const size_t end = std::min<size_t>(file.size(), at + 8 + uint64_t{size} + (size & 1));
        const auto from = file.begin() + static_cast<long>(at);
        chunks.push_back(
            {std::string(from, from + 4), kit::Bytes(from, file.begin() + static_cast<long>(end))});
        at = end;
    }
    return chunks;
}

inline std::string Ids(const std::vector<Chunk>& chunks) {
    std::string ids;
    for (const Chunk& c : chunks) ids += "[" + c.id + "]";
    return ids;
}

// A LIST INFO chunk with the title `title`.
inline kit::Bytes ListChunk(const std::string& title) {
    const kit::Bytes inam = kit::ByteWriter{}
                                .Id("INAM")
                                .U32(static_cast<uint32_t>(title.size() + 1))
                                .Text(title)
                                .Zeros(1 + (title.size() + 1) % 2)
                                .bytes;
    return kit::ByteWriter{}.Chunk("LIST", kit::ByteWriter{}.Id("INFO").Raw(inam).bytes).bytes;
}

// An "id3 " chunk: an ID3v2.3 tag with the title `title` and a front cover of `coverBytes`
// bytes (a pattern that plays as full-scale noise when taken for samples).
inline kit::Bytes Id3Chunk(const std::string& title, size_t coverBytes) {
    auto frame = [](const char* id, const kit::Bytes& body) {
        const auto size = static_cast<uint32_t>(body.size());
        kit::ByteWriter w;
        w.Id(id);
        for (int shift = 24; shift >= 0; shift -= 8) w.bytes.push_back(uint8_t(size >> shift));
        return w.U16(0).Raw(body).bytes;
    };
    const kit::Bytes tit2 = frame("TIT2", kit::ByteWriter{}.Zeros(1).Text(title).bytes);
    const kit::Bytes apic = frame("APIC", kit::ByteWriter{}
                                              .Zeros(1)
                                              .Text("image/jpeg")
                                              .Zeros(1)
                                              .Raw({3, 0})  // front cover, no description
                                              .Raw(kit::PatternBytes(coverBytes, 7))
                                              .bytes);
    const auto tagBytes = static_cast<uint32_t>(tit2.size() + apic.size());
    kit::ByteWriter tag;
    tag.Text("ID3").Raw({3, 0, 0});
    for (int shift = 21; shift >= 0; shift -= 7) tag.bytes.push_back((tagBytes >> shift) & 0x7F);
    return kit::ByteWriter{}.Chunk("id3 ", tag.Raw(tit2).Raw(apic).bytes).bytes;
}

}  // namespace cli_test
