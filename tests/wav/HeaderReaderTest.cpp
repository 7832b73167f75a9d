// The header reader on byte-built files, with no form: the chunk walk past chunks that hold
// the ids in their text, large chunks, odd sizes, broken sizes (where the byte scan takes
// over), fact chunks of other sizes, RF64, and the layouts of recorders' files.
#include <gtest/gtest.h>

#include "TestKit.h"
#include "wav/HeaderReader.h"

namespace {

using kit::Bytes;
using kit::ByteWriter;
using Lines = std::vector<std::string>;

const kit::Format kStereo24{.channels = 2, .rate = 48000, .bits = 24};
const Lines kFmt24 = {"16", " freq=48000", " channel=2", " navg=288000", " nblock=6", " nbit=24"};

Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Text(const char* s, size_t n) { return Bytes(s, s + n); }
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// "RIFF" with a size the reader only logs, "WAVE", then the chunks.
ByteWriter Riff(const char* id = "RIFF") { return ByteWriter{}.Id(id).U32(1000).Id("WAVE"); }
ByteWriter& Fmt(ByteWriter& w) { return w.Chunk("fmt ", kit::FmtPayload(kStereo24)); }

const Lines kStart = {"RIFF", "1000", "WAVE", "+sub chanck 1"};
const Lines kStartFmtFound = {
    "RIFF", "1000", "WAVE", "+sub chanck 1", "error:head is not fmt ", " find <fmt >"};

struct Case {
    const char* name;
    Bytes file;
    Lines lines;
    int64_t sampleStart;
    uint32_t dataSize;
    bool dataChunkFound;
};

std::vector<Case> Cases() {
    const Bytes samples = kit::PatternBytes(12);
    std::vector<Case> cases;
    {
        ByteWriter w = Riff();
        Fmt(w).Chunk("LIST", Text("INFOINAM\x09\0\0\0metadata\0\0", 22)).Chunk("data", samples);
        cases.push_back({"LIST whose title holds data", w.bytes,
                         Join({kStart,
                               {"fmt "},
                               kFmt24,
                               {"+sub chanck 2", "LIST", "22", "error:head is not 'data' ",
                                " find <data>", "12"}}),
                         12 + 24 + 30 + 8, 12, true});
    }
    {
        ByteWriter w = Riff();
        w.Chunk("bext", Text("a take called fmt and fmt again"));
        Fmt(w).Chunk("data", samples);
        cases.push_back({"bext whose text holds fmt", w.bytes,
                         Join({kStartFmtFound, {"bext"}, kFmt24, {"+sub chanck 2", "data", "12"}}),
                         12 + 40 + 24 + 8, 12, true});
    }
    {
        ByteWriter w = Riff();
        w.Chunk("JUNK", Bytes(40000, 0));
        Fmt(w).Chunk("data", samples);
        cases.push_back({"JUNK of 40000 bytes before fmt", w.bytes,
                         Join({kStartFmtFound, {"JUNK"}, kFmt24, {"+sub chanck 2", "data", "12"}}),
                         12 + 40008 + 24 + 8, 12, true});
    }
    {
        ByteWriter w = Riff();
        Fmt(w).Chunk("JUNK", Bytes(40000, 0)).Chunk("data", samples);
        cases.push_back({"JUNK of 40000 bytes before data", w.bytes,
                         Join({kStart,
                               {"fmt "},
                               kFmt24,
                               {"+sub chanck 2", "JUNK", "40000", "error:head is not 'data' ",
                                " find <data>", "12"}}),
                         12 + 24 + 40008 + 8, 12, true});
    }
    {
        ByteWriter w = Riff();
        Fmt(w).Id("fact").U32(8).U64(2).Chunk("data", samples);
        cases.push_back({"fact of 8 bytes, then data", w.bytes,
                         Join({kStart,
                               {"fmt "},
                               kFmt24,
                               {"+sub chanck 2", "fact", "8", "warning: fact chanck has", "data",
                                "data", "12"}}),
                         12 + 24 + 16 + 8, 12, true});
    }
    {
        ByteWriter w = Riff();
        Fmt(w).Id("fact").U32(4).U32(2).Chunk("PEAK", Bytes(24, 1)).Chunk("data", samples);
        cases.push_back({"fact of 4, PEAK, data", w.bytes,
                         Join({kStart,
                               {"fmt "},
                               kFmt24,
                               {"+sub chanck 2", "fact", "4", "warning: fact chanck has", "PEAK",
                                "PEAK", "24", "error:head is not 'data' ", " find <data>", "12"}}),
                         12 + 24 + 12 + 32 + 8, 12, true});
    }
    {
        ByteWriter w = Riff();
        Fmt(w).Chunk("LIST", Text("INFOodd")).Chunk("data", samples);
        cases.push_back({"odd LIST with its pad byte", w.bytes,
                         Join({kStart,
                               {"fmt "},
                               kFmt24,
                               {"+sub chanck 2", "LIST", "7", "error:head is not 'data' ",
                                " find <data>", "12"}}),
                         12 + 24 + 16 + 8, 12, true});
    }
    {
        // Without the pad byte the walk lands one byte into "data": the byte scan finds it.
        ByteWriter w = Riff();
        Fmt(w).Id("LIST").U32(7).Text("INFOodd").Chunk("data", samples);
        cases.push_back({"odd LIST without its pad byte", w.bytes,
                         Join({kStart,
                               {"fmt "},
                               kFmt24,
                               {"+sub chanck 2", "LIST", "7", "error:head is not 'data' ",
                                " find <data>", "12"}}),
                         12 + 24 + 15 + 8, 12, true});
    }
    {
        ByteWriter w = Riff();
        Fmt(w).Id("LIST").U32(5000).Text("INFO").Chunk("data", samples);
        cases.push_back({"LIST whose size runs past the end", w.bytes,
                         Join({kStart,
                               {"fmt "},
                               kFmt24,
                               {"+sub chanck 2", "LIST", "5000", "error:head is not 'data' ",
                                " find <data>", "12"}}),
                         12 + 24 + 12 + 8, 12, true});
    }
    {
        ByteWriter w = Riff();
        Fmt(w).Chunk("LIST", Text("INFO")).Chunk("J\x01NK", Text("data")).Chunk("data", samples);
        // The broken id stops the walk; the scan from after LIST's size field finds the
        // "data" inside the broken chunk first.
        cases.push_back({"an id with a byte outside the printable range", w.bytes,
                         Join({kStart,
                               {"fmt "},
                               kFmt24,
                               {"+sub chanck 2", "LIST", "4", "error:head is not 'data' ",
                                " find <data>", "1635017060"}}),
                         12 + 24 + 12 + 16, 0x61746164u, true});
    }
    {
        // A recorder's layout: bext, iXML, fmt, a large PAD chunk, data.
        ByteWriter w = Riff();
        w.Chunk("bext", Bytes(602, 'b')).Chunk("iXML", Text("<BWFXML>fmt data</BWFXML>"));
        Fmt(w).Chunk("PAD ", Bytes(124664, 0)).Chunk("data", samples);
        cases.push_back({"bext, iXML, fmt, a 124664-byte PAD, data", w.bytes,
                         Join({kStartFmtFound,
                               {"bext"},
                               kFmt24,
                               {"+sub chanck 2", "PAD ", "124664", "error:head is not 'data' ",
                                " find <data>", "12"}}),
                         12 + 610 + 34 + 24 + 124672 + 8, 12, true});
    }
    return cases;
}

TEST(HeaderReader, WalksTheChunksBySizeAndScansOnlyWhereTheSizesBreak) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        wav::MemorySource source(c.file.data(), c.file.size());
        const wav::Header h = wav::ReadHeader(source);
        EXPECT_TRUE(h.fmtFound);
        EXPECT_EQ(h.lines, c.lines);
        EXPECT_EQ(h.sampleStart, c.sampleStart);
        EXPECT_EQ(h.dataSize, c.dataSize);
        EXPECT_EQ(h.dataChunkFound, c.dataChunkFound);
        EXPECT_EQ(h.channels, 2);
        EXPECT_EQ(h.bitsPerSample, 24);
    }
}

// An RF64 file keeps the true data size in ds64; the chunk after the data must not be
// taken for samples.
TEST(HeaderReader, Rf64TakesTheDataSizeFromDs64) {
    const Bytes samples = kit::PatternBytes(600);
    ByteWriter w = ByteWriter{}.Id("RF64").U32(0xFFFFFFFFu).Id("WAVE");
    w.Id("ds64").U32(28).U64(0).U64(samples.size()).U64(100).U32(0);
    Fmt(w)
        .Id("data")
        .U32(0xFFFFFFFFu)
        .Raw(samples)
        .Chunk("LIST", Text("INFOISFT\x04\0\0\0abc\0", 16));
    wav::MemorySource source(w.bytes.data(), w.bytes.size());
    const wav::Header h = wav::ReadHeader(source);

    EXPECT_EQ(h.lines, Join({{"RF64", "4294967295", "WAVE", "+sub chanck 1",
                              "error:head is not fmt ", " find <fmt >", "ds64"},
                             kFmt24,
                             {"+sub chanck 2", "data", "4294967295"}}));
    EXPECT_TRUE(h.dataChunkFound);
    EXPECT_EQ(h.sampleStart, 12 + 36 + 24 + 8);
    ASSERT_TRUE(h.ds64DataSize.has_value());
    const int64_t available = static_cast<int64_t>(w.bytes.size()) - h.sampleStart;
    EXPECT_EQ(wav::SampleDataBytes(h, available), 600);

    // A ds64 size beyond the file is not believed: everything there is converted.
    kit::PutLe32(w.bytes, 12 + 8 + 8, 0x7FFFFFFF);
    wav::MemorySource wrong(w.bytes.data(), w.bytes.size());
    EXPECT_EQ(wav::SampleDataBytes(wav::ReadHeader(wrong), available), available);
}

TEST(HeaderReader, SampleDataBytesTrustsOnlyASizeThatFits) {
    wav::Header h;
    for (const auto& [field, available, expected] :
         std::vector<std::tuple<uint32_t, int64_t, int64_t>>{{100, 500, 100},
                                                             {500, 500, 500},
                                                             {501, 500, 500},
                                                             {0, 500, 500},
                                                             {0xFFFFFFFFu, 500, 500},
                                                             {100, -4, 0}}) {
        h.dataSize = field;
        EXPECT_EQ(wav::SampleDataBytes(h, available), expected) << field << " of " << available;
    }
}

}  // namespace
