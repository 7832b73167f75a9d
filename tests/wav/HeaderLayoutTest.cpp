// The header reader on small files built from bytes, one for each layout a header can take:
// what it logs, whether it found the fmt and the data chunk, and where reading stopped
// (the first sample byte when it found the data chunk). Plain headers, fact and LIST
// chunks, the fmt search and its 32768-byte reach, empty and cut files, fmt chunks of other
// sizes and ones past 2^31, sizes past 2^31 and ids with a zero byte.
#include <gtest/gtest.h>

#include "TestKit.h"
#include "wav/HeaderReader.h"

namespace {

using kit::Bytes;
using kit::ByteWriter;
using kit::FmtPayload;
using kit::Format;
using kit::PatternBytes;
using kit::PlainWav;

const Format kStereo16{.channels = 2, .rate = 44100, .bits = 16};

std::vector<std::string> FmtLines(const char* size, const char* freq, const char* channel,
                                  const char* navg, const char* nblock, const char* nbit) {
    return {"fmt ",
            size,
            std::string(" freq=") + freq,
            std::string(" channel=") + channel,
            std::string(" navg=") + navg,
            std::string(" nblock=") + nblock,
            std::string(" nbit=") + nbit};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<std::string> kStereo16Fmt = FmtLines("16", "44100", "2", "176400", "4", "16");

struct HeaderCase {
    const char* name;
    Bytes file;
    bool fmtFound;
    std::vector<std::string> lines;
    int64_t sampleStart;  // where reading stopped; -1 where the fmt search gave up
    bool dataChunkFound;
};

std::vector<HeaderCase> Cases() {
    const Bytes samples = PatternBytes(8);
    const Bytes fmt16 = FmtPayload(kStereo16);
    auto riffStart = [](uint32_t size = 100) {
        return ByteWriter{}.Id("RIFF").U32(size).Id("WAVE");
    };
    // The RIFF header and a 16-byte stereo fmt chunk, ready for the chunks a case adds.
    auto riffWithFmt16 = [&] { return riffStart().Id("fmt ").U32(16).Raw(fmt16); };
    std::vector<HeaderCase> cases;

    cases.push_back({"plain 44-byte header", PlainWav(kStereo16, samples), true,
                     Join({{"RIFF", "44", "WAVE", "+sub chanck 1"},
                           kStereo16Fmt,
                           {"+sub chanck 2", "data", "8"}}),
                     44, true});

    cases.push_back(
        {"fact then data",
         riffWithFmt16().Id("fact").U32(4).U32(2).Id("data").U32(8).Raw(samples).bytes, true,
         Join({{"RIFF", "100", "WAVE", "+sub chanck 1"},
               kStereo16Fmt,
               {"+sub chanck 2", "fact", "4", "warning: fact chanck has", "data", "data", "8"}}),
         56, true});

    // The chunk after fact is not data: the walk goes on from it and meets the end.
    cases.push_back({"fact then another chunk",
                     riffWithFmt16().Id("fact").U32(4).U32(2).Id("LIST").U32(8).Raw(samples).bytes,
                     true,
                     Join({{"RIFF", "100", "WAVE", "+sub chanck 1"},
                           kStereo16Fmt,
                           {"+sub chanck 2", "fact", "4", "warning: fact chanck has", "LIST",
                            "LIST", "8", "error:head is not 'data' "}}),
                     64, false});

    cases.push_back(
        {"LIST then data, found by the search",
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
         Join({{"RIFF", "100", "WAVE", "+sub chanck 1"},
               kStereo16Fmt,
               {"+sub chanck 2", "LIST", "10", "error:head is not 'data' ", " find <data>", "8"}}),
         62, true});

    cases.push_back(
        {"JUNK before fmt, found by the search",
         riffStart()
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
         Join({{"RIFF", "100", "WAVE", "+sub chanck 1", "error:head is not fmt ", " find <fmt >"},
               {"JUNK"},
               {kStereo16Fmt.begin() + 1, kStereo16Fmt.end()},
               {"+sub chanck 2", "data", "8"}}),
         56, true});

    // The search starts at offset 16 and reads 32768 bytes at most: an id whose last byte
    // is the 32768th byte still counts, one byte later it does not.
    cases.push_back({"fmt completed by the last byte the search reads",
                     riffStart()
                         .Id("JUNK")
                         .Zeros(32780 - 16)
                         .Id("fmt ")
                         .U32(16)
                         .Raw(fmt16)
                         .Id("data")
                         .U32(0)
                         .bytes,
                     true,
                     Join({{"RIFF", "100", "WAVE", "+sub chanck 1", "error:head is not fmt ",
                            " find <fmt >", "JUNK"},
                           {kStereo16Fmt.begin() + 1, kStereo16Fmt.end()},
                           {"+sub chanck 2", "data", "0"}}),
                     32784 + 4 + 16 + 8, true});

    cases.push_back({"no fmt within 32768 bytes",
                     riffStart().Id("JUNK").Zeros(32781 - 16).Id("fmt ").U32(16).Raw(fmt16).bytes,
                     false,
                     {"RIFF", "100", "WAVE", "+sub chanck 1", "error:head is not fmt "},
                     -1,
                     false});

    cases.push_back(
        {"empty file",
         {},
         true,
         {"", "0", "", "+sub chanck 1", "error:head is not fmt ", "", "0", " freq=0", " channel=0",
          " navg=0", " nblock=0", " nbit=0", "+sub chanck 2", "", "0", "error:head is not 'data' "},
         0,
         false});

    {
        Bytes cut = PlainWav(kStereo16, samples);
        cut.resize(30);  // ends after two bytes of the average byte rate
        cases.push_back({"header cut inside a field", cut, true,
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
        cases.push_back({"fmt size 17 with its pad byte",
                         riffStart()
                             .Id("fmt ")
                             .U32(17)
                             .Raw(fmt17)
                             .Zeros(1)
                             .Id("data")
                             .U32(8)
                             .Raw(samples)
                             .bytes,
                         true,
                         Join({{"RIFF", "100", "WAVE", "+sub chanck 1"},
                               {"fmt ", "17"},
                               {kStereo16Fmt.begin() + 2, kStereo16Fmt.end()},
                               {"+sub chanck 2", "", "2145", "error:head is not 'data' "}}),
                         54, false});
    }

    {
        Bytes fmt18 = fmt16;
        fmt18.insert(fmt18.end(), {0, 0});
        cases.push_back(
            {"fmt size 18",
             riffStart().Id("fmt ").U32(18).Raw(fmt18).Id("data").U32(8).Raw(samples).bytes, true,
             Join({{"RIFF", "100", "WAVE", "+sub chanck 1"},
                   {"fmt ", "18"},
                   {kStereo16Fmt.begin() + 2, kStereo16Fmt.end()},
                   {"+sub chanck 2", "data", "8"}}),
             46, true});
    }

    cases.push_back({"fmt size 40, the extensible form",
                     riffStart()
                         .Id("fmt ")
                         .U32(40)
                         .Raw(kit::ExtensibleFmtPayload())
                         .Id("data")
                         .U32(12)
                         .Raw(PatternBytes(12))
                         .bytes,
                     true,
                     Join({{"RIFF", "100", "WAVE", "+sub chanck 1"},
                           FmtLines("40", "48000", "2", "288000", "6", "24"),
                           {"+sub chanck 2", "data", "12"}}),
                     68, true});

    // A size past 2^31 (negative as a signed field) reads no payload: the next id is read
    // where the payload begins. It is logged as the unsigned number it is.
    cases.push_back(
        {"fmt size past 2^31",
         riffStart().Id("fmt ").U32(0xFFFFFFF0u).Raw(fmt16).Id("data").U32(8).Raw(samples).bytes,
         true,
         Join({{"RIFF", "100", "WAVE", "+sub chanck 1"},
               FmtLines("4294967280", "0", "0", "0", "0", "0"),
               {"+sub chanck 2", "\x01", "44100", "error:head is not 'data' ", " find <data>",
                "8"}}),
         44, true});

    cases.push_back({"sizes past 2^31 logged as the unsigned numbers they are",
                     ByteWriter{}
                         .Id("RIFF")
                         .U32(0xFFFFFFFFu)
                         .Id("WAVE")
                         .Id("fmt ")
                         .U32(16)
                         .Raw(fmt16)
                         .Id("data")
                         .U32(3300000000u)
                         .Raw(samples)
                         .bytes,
                     true,
                     Join({{"RIFF", "4294967295", "WAVE", "+sub chanck 1"},
                           kStereo16Fmt,
                           {"+sub chanck 2", "data", "3300000000"}}),
                     44, true});

    cases.push_back(
        {"ids with a zero byte",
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
         Join({{"RI", "36", "", "+sub chanck 1"}, kStereo16Fmt, {"+sub chanck 2", "data", "0"}}),
         44, true});
    return cases;
}

TEST(HeaderLayouts, LogAndStopWhereTheHeaderSays) {
    for (const HeaderCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        wav::MemorySource source(c.file.data(), c.file.size());
        const wav::Header h = wav::ReadHeader(source);
        EXPECT_EQ(h.fmtFound, c.fmtFound);
        EXPECT_EQ(h.lines, c.lines);
        EXPECT_EQ(h.dataChunkFound, c.dataChunkFound);
        if (c.sampleStart != -1) {
            EXPECT_EQ(h.sampleStart, c.sampleStart);
        }
    }
}

}  // namespace
