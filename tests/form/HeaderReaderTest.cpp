// The header reader on small files built from bytes: what it logs, what it stores, where it
// leaves the file.
#include <fcntl.h>
#include <unistd.h>

#include "FormFixture.h"

namespace {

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
    bool result;
    std::vector<std::string> lines;
    off_t position;  // where a kept-open file stands; -1: the file must be closed
    bool dataChunkFound;
};

Bytes ExtensibleFmt() {
    return ByteWriter{}
        .U16(0xFFFE)
        .U16(2)
        .U32(48000)
        .U32(288000)
        .U16(6)
        .U16(24)
        .U16(22)
        .U16(24)
        .U32(3)
        .Raw({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
              0x9B, 0x71})
        .bytes;
}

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
                         .Raw(ExtensibleFmt())
                         .Id("data")
                         .U32(12)
                         .Raw(PatternBytes(12))
                         .bytes,
                     true,
                     Join({{"RIFF", "100", "WAVE", "+sub chanck 1"},
                           FmtLines("40", "48000", "2", "288000", "6", "24"),
                           {"+sub chanck 2", "data", "12"}}),
                     68, true});

    // A negative size reads no payload: the next id is read where the payload begins.
    cases.push_back(
        {"negative fmt size",
         riffStart().Id("fmt ").U32(0xFFFFFFF0u).Raw(fmt16).Id("data").U32(8).Raw(samples).bytes,
         true,
         Join({{"RIFF", "100", "WAVE", "+sub chanck 1"},
               FmtLines("-16", "0", "0", "0", "0", "0"),
               {"+sub chanck 2", "\x01", "44100", "error:head is not 'data' ", " find <data>",
                "8"}}),
         44, true});

    cases.push_back({"sizes of 0xFFFFFFFF logged as -1",
                     ByteWriter{}
                         .Id("RIFF")
                         .U32(0xFFFFFFFFu)
                         .Id("WAVE")
                         .Id("fmt ")
                         .U32(16)
                         .Raw(fmt16)
                         .Id("data")
                         .U32(0xFFFFFFFFu)
                         .Raw(samples)
                         .bytes,
                     true,
                     Join({{"RIFF", "-1", "WAVE", "+sub chanck 1"},
                           kStereo16Fmt,
                           {"+sub chanck 2", "data", "-1"}}),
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

class HeaderReaderTest : public FormTest {
protected:
    void ReadFrom(const std::string& path, int keepOpen) {
        form->OpenDialog1->SetFileName(path);
        form->Memo1->Lines->Clear();
        result = form->ReadWavHeader(keepOpen).Ok();
    }
    bool result = false;
};

bool IsOpen(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

TEST_F(HeaderReaderTest, LogsStoresAndLeavesTheFileAsItsHeaderSays) {
    for (const HeaderCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        for (int keepOpen : {0, 1}) {
            SCOPED_TRACE(keepOpen);
            ReadFrom(Write("in.wav", c.file), keepOpen);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(Lines(*form), c.lines);
            EXPECT_EQ(form->dataChunkFound, c.dataChunkFound);
            if (keepOpen == 1 && c.position != -1) {
                ASSERT_TRUE(IsOpen(form->inFd));
                EXPECT_EQ(::lseek(form->inFd, 0, SEEK_CUR), c.position);
                ::close(form->inFd);
            } else {
                EXPECT_FALSE(IsOpen(form->inFd));
            }
        }
    }
}

TEST_F(HeaderReaderTest, CopiesTheStreamFieldsAndKeepsTwentyPayloadBytes) {
    ReadFrom(Write("ext.wav", ByteWriter{}
                                  .Id("RIFF")
                                  .U32(60)
                                  .Id("WAVE")
                                  .Id("fmt ")
                                  .U32(40)
                                  .Raw(ExtensibleFmt())
                                  .Id("data")
                                  .U32(0)
                                  .bytes),
             0);
    EXPECT_EQ(form->freq, 48000);
    EXPECT_EQ(form->channel, 2);
    EXPECT_EQ(form->navg, 288000u);
    EXPECT_EQ(form->nblock, 6);
    EXPECT_EQ(form->nbit, 24);
    EXPECT_EQ(form->dataSize, 0u);
    const Bytes extensible = ExtensibleFmt();
    const Bytes expected(extensible.begin(), extensible.begin() + 20);
    EXPECT_EQ(Bytes(form->fmtRecord, form->fmtRecord + 20), expected);

    // A channel count of 0xFFFF is stored and logged sign-extended.
    Format odd = kStereo16;
    odd.channels = 0xFFFF;
    odd.blockAlign = 4;
    ReadFrom(Write("odd.wav", PlainWav(odd, {})), 0);
    EXPECT_EQ(form->channel, -1);
    EXPECT_EQ(Lines(*form)[7], " channel=-1");
}

TEST_F(HeaderReaderTest, AFileThatDeliversLessShowsZeroNotThePreviousFilesValues) {
    ReadFrom(Write("good.wav", PlainWav(kStereo16, PatternBytes(8))), 0);
    ASSERT_EQ(form->channel, 2);
    ReadFrom(Write("empty.wav", {}), 0);
    EXPECT_EQ(form->freq, 0);
    EXPECT_EQ(form->channel, 0);
    EXPECT_EQ(form->nblock, 0);
    EXPECT_EQ(form->nbit, 0);
    EXPECT_EQ(form->navg, 0u);
    EXPECT_EQ(form->dataSize, 0u);
    EXPECT_EQ(Bytes(form->fmtRecord, form->fmtRecord + 20), Bytes(20, 0));
}

TEST_F(HeaderReaderTest, AnInputThatCannotBeOpenedIsReportedAndChangesNothing) {
    ReadFrom(Write("good.wav", PlainWav(kStereo16, {})), 0);
    for (const std::string& path : {Path("missing.wav"), std::string(), Path("")}) {
        SCOPED_TRACE(path);
        ReadFrom(path, 1);
        EXPECT_FALSE(result);
        EXPECT_EQ(form->inFd, -1);
        EXPECT_EQ(Lines(*form), std::vector<std::string>{"ファイルがオープンできません。エラー"});
        EXPECT_EQ(form->channel, 2);
    }
}

}  // namespace
