#include "HeaderLayouts.h"

namespace kit {

LogLines Join(std::initializer_list<LogLines> parts) {
    LogLines all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

LogLines FmtLines(const char* size, const char* freq, const char* channel, const char* navg,
                  const char* nblock, const char* nbit) {
    return {"fmt ",
            size,
            std::string(" freq=") + freq,
            std::string(" channel=") + channel,
            std::string(" navg=") + navg,
            std::string(" nblock=") + nblock,
            std::string(" nbit=") + nbit};
}

ByteWriter RiffStart(uint32_t size, const char* id) {
    return ByteWriter{}.Id(id).U32(size).Id("WAVE");
}

namespace {

Bytes Text(const char* s, size_t n) { return Bytes(s, s + n); }
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

LogLines From(const LogLines& lines, size_t first) { return {lines.begin() + first, lines.end()}; }

// Stereo 24-bit files whose chunks the reader walks by their sizes: chunks that hold the
// ids in their text, large chunks, odd sizes, broken sizes (where the byte scan takes
// over), fact chunks of other sizes, and a recorder's layout.
void AddChunkWalks(std::vector<HeaderLayout>& cases) {
    const Format stereo24{.channels = 2, .rate = 48000, .bits = 24};
    const LogLines fmt24 = From(FmtLines("16", "48000", "2", "288000", "6", "24"), 1);
    const Bytes samples = PatternBytes(12);
    auto riff = [] { return RiffStart(1000); };
    auto fmt = [&](ByteWriter& w) -> ByteWriter& { return w.Chunk("fmt ", FmtPayload(stereo24)); };
    const LogLines start = {"RIFF", "1000", "WAVE", "+sub chanck 1"};
    const LogLines startFmtFound = Join({start, {"error:head is not fmt ", " find <fmt >"}});
    // The walk from fmt to a chunk that is not data: the search finds data.
    auto searched = [&](const char* id, const char* size, const char* dataSizeLine) {
        return Join({start,
                     {"fmt "},
                     fmt24,
                     {"+sub chanck 2", id, size, "error:head is not 'data' ", " find <data>",
                      dataSizeLine}});
    };
    {
        ByteWriter w = riff();
        fmt(w).Chunk("LIST", Text("INFOINAM\x09\0\0\0metadata\0\0", 22)).Chunk("data", samples);
        cases.push_back({"ListWhoseTitleHoldsData", w.bytes, true, searched("LIST", "22", "12"),
                         12 + 24 + 30 + 8, true, 12});
    }
    {
        ByteWriter w = riff();
        w.Chunk("bext", Text("a take called fmt and fmt again"));
        fmt(w).Chunk("data", samples);
        cases.push_back({"BextWhoseTextHoldsFmt", w.bytes, true,
                         Join({startFmtFound, {"bext"}, fmt24, {"+sub chanck 2", "data", "12"}}),
                         12 + 40 + 24 + 8, true, 12});
    }
    {
        ByteWriter w = riff();
        w.Chunk("JUNK", Bytes(40000, 0));
        fmt(w).Chunk("data", samples);
        cases.push_back({"Junk40000BeforeFmt", w.bytes, true,
                         Join({startFmtFound, {"JUNK"}, fmt24, {"+sub chanck 2", "data", "12"}}),
                         12 + 40008 + 24 + 8, true, 12});
    }
    {
        ByteWriter w = riff();
        fmt(w).Chunk("JUNK", Bytes(40000, 0)).Chunk("data", samples);
        cases.push_back({"Junk40000BeforeData", w.bytes, true, searched("JUNK", "40000", "12"),
                         12 + 24 + 40008 + 8, true, 12});
    }
    {
        ByteWriter w = riff();
        fmt(w).Id("fact").U32(8).U64(2).Chunk("data", samples);
        cases.push_back({"FactOf8ThenData", w.bytes, true,
                         Join({start,
                               {"fmt "},
                               fmt24,
                               {"+sub chanck 2", "fact", "8", "warning: fact chanck has", "data",
                                "data", "12"}}),
                         12 + 24 + 16 + 8, true, 12});
    }
    {
        ByteWriter w = riff();
        fmt(w).Id("fact").U32(4).U32(2).Chunk("PEAK", Bytes(24, 1)).Chunk("data", samples);
        cases.push_back({"FactOf4PeakData", w.bytes, true,
                         Join({start,
                               {"fmt "},
                               fmt24,
                               {"+sub chanck 2", "fact", "4", "warning: fact chanck has", "PEAK",
                                "PEAK", "24", "error:head is not 'data' ", " find <data>", "12"}}),
                         12 + 24 + 12 + 32 + 8, true, 12});
    }
    {
        ByteWriter w = riff();
        fmt(w).Chunk("LIST", Text("INFOodd")).Chunk("data", samples);
        cases.push_back({"OddListWithItsPadByte", w.bytes, true, searched("LIST", "7", "12"),
                         12 + 24 + 16 + 8, true, 12});
    }
    {
        // Without the pad byte the walk lands one byte into "data": the byte scan finds it.
        ByteWriter w = riff();
        fmt(w).Id("LIST").U32(7).Text("INFOodd").Chunk("data", samples);
        cases.push_back({"OddListWithoutItsPadByte", w.bytes, true, searched("LIST", "7", "12"),
                         12 + 24 + 15 + 8, true, 12});
    }
    {
        ByteWriter w = riff();
        fmt(w).Id("LIST").U32(5000).Text("INFO").Chunk("data", samples);
        cases.push_back({"ListWhoseSizeRunsPastTheEnd", w.bytes, true,
                         searched("LIST", "5000", "12"), 12 + 24 + 12 + 8, true, 12});
    }
    {
        // The broken id stops the walk; the scan from after LIST's size field finds the
        // "data" inside the broken chunk first.
        ByteWriter w = riff();
        fmt(w).Chunk("LIST", Text("INFO")).Chunk("J\x01NK", Text("data")).Chunk("data", samples);
        cases.push_back({"AnIdWithAnUnprintableByte", w.bytes, true,
                         searched("LIST", "4", "1635017060"), 12 + 24 + 12 + 16, true,
                         0x61746164u});
    }
    {
        // A recorder's layout: bext, iXML, fmt, a large PAD chunk, data.
        ByteWriter w = riff();
        w.Chunk("bext", Bytes(602, 'b')).Chunk("iXML", Text("<BWFXML>fmt data</BWFXML>"));
        fmt(w).Chunk("PAD ", Bytes(124664, 0)).Chunk("data", samples);
        cases.push_back({"BextIxmlFmtLargePadData", w.bytes, true,
                         Join({startFmtFound,
                               {"bext"},
                               fmt24,
                               {"+sub chanck 2", "PAD ", "124664", "error:head is not 'data' ",
                                " find <data>", "12"}}),
                         12 + 610 + 34 + 24 + 124672 + 8, true, 12});
    }
}

// Stereo 16-bit headers: plain ones, fact and LIST chunks, the fmt search and its
// 32768-byte reach, empty and cut files, fmt chunks of other sizes and ones past 2^31, sizes
// past 2^31 and ids with a zero byte.
void AddHeaderFields(std::vector<HeaderLayout>& cases) {
    const Format stereo16{.channels = 2, .rate = 44100, .bits = 16};
    const LogLines fmt16Lines = FmtLines("16", "44100", "2", "176400", "4", "16");
    const Bytes samples = PatternBytes(8);
    const Bytes fmt16 = FmtPayload(stereo16);
    // The RIFF header and a 16-byte stereo fmt chunk, ready for the chunks a case adds.
    auto riffWithFmt16 = [&] { return RiffStart(100).Id("fmt ").U32(16).Raw(fmt16); };
    const LogLines start = {"RIFF", "100", "WAVE", "+sub chanck 1"};

    cases.push_back(
        {"Plain44ByteHeader", PlainWav(stereo16, samples), true,
         Join(
             {{"RIFF", "44", "WAVE", "+sub chanck 1"}, fmt16Lines, {"+sub chanck 2", "data", "8"}}),
         44, true, 8});

    cases.push_back(
        {"FactThenData",
         riffWithFmt16().Id("fact").U32(4).U32(2).Id("data").U32(8).Raw(samples).bytes, true,
         Join({start,
               fmt16Lines,
               {"+sub chanck 2", "fact", "4", "warning: fact chanck has", "data", "data", "8"}}),
         56, true});

    // The chunk after fact is not data: the walk goes on from it and meets the end.
    cases.push_back({"FactThenAnotherChunk",
                     riffWithFmt16().Id("fact").U32(4).U32(2).Id("LIST").U32(8).Raw(samples).bytes,
                     true,
                     Join({start,
                           fmt16Lines,
                           {"+sub chanck 2", "fact", "4", "warning: fact chanck has", "LIST",
                            "LIST", "8", "error:head is not 'data' "}}),
                     64, false});

    cases.push_back(
        {"ListThenDataFoundByTheSearch",
         riffWithFmt16()
             .Id("LIST")
             .U32(10)
             .Id("INFO")
             .Raw({'a', 'b', 'c', 'd', 'e', 'f'})
             .Id("data")
             .U32(8)
             .Raw(samples)
             .bytes,
         true,
         Join({start,
               fmt16Lines,
               {"+sub chanck 2", "LIST", "10", "error:head is not 'data' ", " find <data>", "8"}}),
         62, true});

    cases.push_back({"JunkBeforeFmtFoundByTheSearch",
                     RiffStart(100)
                         .Id("JUNK")
                         .U32(4)
                         .U32(0)
                         .Id("fmt ")
                         .U32(16)
                         .Raw(fmt16)
                         .Id("data")
                         .U32(8)
                         .Raw(samples)
                         .bytes,
                     true,
                     Join({start,
                           {"error:head is not fmt ", " find <fmt >", "JUNK"},
                           From(fmt16Lines, 1),
                           {"+sub chanck 2", "data", "8"}}),
                     56, true});

    // The search starts at offset 16 and reads 32768 bytes at most: an id whose last byte
    // is the 32768th byte still counts, one byte later it does not (and the reader stops
    // at no place in the file: 0).
    cases.push_back({"FmtCompletedByTheLastByteTheSearchReads",
                     RiffStart(100)
                         .Id("JUNK")
                         .Zeros(32780 - 16)
                         .Id("fmt ")
                         .U32(16)
                         .Raw(fmt16)
                         .Id("data")
                         .U32(0)
                         .bytes,
                     true,
                     Join({start,
                           {"error:head is not fmt ", " find <fmt >", "JUNK"},
                           From(fmt16Lines, 1),
                           {"+sub chanck 2", "data", "0"}}),
                     32784 + 4 + 16 + 8, true});

    cases.push_back(
        {"NoFmtWithin32768Bytes",
         RiffStart(100).Id("JUNK").Zeros(32781 - 16).Id("fmt ").U32(16).Raw(fmt16).bytes, false,
         Join({start, {"error:head is not fmt "}}), 0, false});

    cases.push_back(
        {"EmptyFile",
         {},
         true,
         {"", "0", "", "+sub chanck 1", "error:head is not fmt ", "", "0", " freq=0", " channel=0",
          " navg=0", " nblock=0", " nbit=0", "+sub chanck 2", "", "0", "error:head is not 'data' "},
         0,
         false});

    {
        Bytes cut = PlainWav(stereo16, samples);
        cut.resize(30);  // ends after two bytes of the average byte rate
        cases.push_back({"HeaderCutInsideAField", cut, true,
                         Join({{"RIFF", "44", "WAVE", "+sub chanck 1"},
                               FmtLines("16", "44100", "2", "45328", "0", "0"),
                               {"+sub chanck 2", "", "0", "error:head is not 'data' "}}),
                         30, false});
    }

    // An odd size is followed by a pad byte in a proper file; the reader does not skip it,
    // so it reads the next id one byte early and has to search.
    {
        Bytes fmt17 = fmt16;
        fmt17.push_back(0xAA);
        cases.push_back({"FmtSize17WithItsPadByte",
                         RiffStart(100)
                             .Id("fmt ")
                             .U32(17)
                             .Raw(fmt17)
                             .Zeros(1)
                             .Id("data")
                             .U32(8)
                             .Raw(samples)
                             .bytes,
                         true,
                         Join({start,
                               {"fmt ", "17"},
                               From(fmt16Lines, 2),
                               {"+sub chanck 2", "", "2145", "error:head is not 'data' "}}),
                         54, false});
    }

    {
        Bytes fmt18 = fmt16;
        fmt18.insert(fmt18.end(), {0, 0});
        cases.push_back(
            {"FmtSize18",
             RiffStart(100).Id("fmt ").U32(18).Raw(fmt18).Id("data").U32(8).Raw(samples).bytes,
             true,
             Join({start, {"fmt ", "18"}, From(fmt16Lines, 2), {"+sub chanck 2", "data", "8"}}), 46,
             true});
    }

    cases.push_back({"FmtSize40TheExtensibleForm",
                     RiffStart(100)
                         .Id("fmt ")
                         .U32(40)
                         .Raw(ExtensibleFmtPayload())
                         .Id("data")
                         .U32(12)
                         .Raw(PatternBytes(12))
                         .bytes,
                     true,
                     Join({start,
                           FmtLines("40", "48000", "2", "288000", "6", "24"),
                           {"+sub chanck 2", "data", "12"}}),
                     68, true});

    // A size past 2^31 (negative as a signed field) reads no payload: the next id is read
    // where the payload begins. It is logged as the unsigned number it is.
    cases.push_back(
        {"FmtSizePast2To31",
         RiffStart(100).Id("fmt ").U32(0xFFFFFFF0u).Raw(fmt16).Id("data").U32(8).Raw(samples).bytes,
         true,
         Join({start,
               FmtLines("4294967280", "0", "0", "0", "0", "0"),
               {"+sub chanck 2", "\x01", "44100", "error:head is not 'data' ", " find <data>",
                "8"}}),
         44, true});

    cases.push_back({"SizesPast2To31LoggedUnsigned",
                     RiffStart(0xFFFFFFFFu)
                         .Id("fmt ")
                         .U32(16)
                         .Raw(fmt16)
                         .Id("data")
                         .U32(3300000000u)
                         .Raw(samples)
                         .bytes,
                     true,
                     Join({{"RIFF", "4294967295", "WAVE", "+sub chanck 1"},
                           fmt16Lines,
                           {"+sub chanck 2", "data", "3300000000"}}),
                     44, true, 3300000000u});

    cases.push_back(
        {"IdsWithAZeroByte",
         ByteWriter{}
             .Raw({'R', 'I', 0, 'F'})
             .U32(36)
             .Zeros(4)
             .Id("fmt ")
             .U32(16)
             .Raw(fmt16)
             .Id("data")
             .U32(0)
             .bytes,
         true,
         Join({{"RI", "36", "", "+sub chanck 1"}, fmt16Lines, {"+sub chanck 2", "data", "0"}}), 44,
         true});
}

}  // namespace

std::vector<HeaderLayout> HeaderLayouts() {
    std::vector<HeaderLayout> cases;
    AddChunkWalks(cases);
    AddHeaderFields(cases);
    return cases;
}

}  // namespace kit
