// The form's header step on small files built from bytes: it logs the reader's lines,
// stores the fields, and leaves the input open or closed. What the reader makes of each
// layout of bytes is the wav suite's.
#include <fcntl.h>
#include <unistd.h>

#include "FormFixture.h"
#include "wav/HeaderReader.h"

namespace {

const Format kStereo16{.channels = 2, .rate = 44100, .bits = 16};

// Files the form's steps tell apart: the data chunk found at once or by the search, none
// found, no fmt chunk within the search's reach, an empty file and one cut inside a field.
std::vector<std::pair<const char*, Bytes>> Files() {
    const Bytes fmt16 = FmtPayload(kStereo16);
    auto riffWithFmt16 = [&] {
        return ByteWriter{}.Id("RIFF").U32(100).Id("WAVE").Id("fmt ").U32(16).Raw(fmt16);
    };
    Bytes cut = PlainWav(kStereo16, PatternBytes(8));
    cut.resize(30);
    return {
        {"plain 44-byte header", PlainWav(kStereo16, PatternBytes(8))},
        {"LIST then data", riffWithFmt16()
                               .Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'a', 'b'})
                               .Chunk("data", {1, 2})
                               .bytes},
        {"fact then another chunk",
         riffWithFmt16().Id("fact").U32(4).U32(2).Chunk("LIST", PatternBytes(8)).bytes},
        {"no fmt within 32768 bytes", ByteWriter{}
                                          .Id("RIFF")
                                          .U32(100)
                                          .Id("WAVE")
                                          .Id("JUNK")
                                          .Zeros(32781 - 16)
                                          .Id("fmt ")
                                          .U32(16)
                                          .Raw(fmt16)
                                          .bytes},
        {"empty file", {}},
        {"header cut inside a field", cut},
    };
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

// The form logs the reader's lines and keeps what it found; with keepOpen 1 the input stays
// open at the first sample byte, otherwise (and whenever the fmt search gave up) it is closed.
TEST_F(HeaderReaderTest, LogsTheReadersLinesAndLeavesTheFileWhereTheSamplesStart) {
    for (const auto& [name, file] : Files()) {
        SCOPED_TRACE(name);
        wav::MemorySource source(file.data(), file.size());
        const wav::Header header = wav::ReadHeader(source);
        for (int keepOpen : {0, 1}) {
            SCOPED_TRACE(keepOpen);
            ReadFrom(Write("in.wav", file), keepOpen);
            EXPECT_EQ(result, header.fmtFound);
            EXPECT_EQ(Lines(*form), header.lines);
            EXPECT_EQ(form->dataChunkFound, header.dataChunkFound);
            EXPECT_EQ(form->sampleDataStart, header.sampleStart);
            if (keepOpen == 1 && header.fmtFound) {
                ASSERT_TRUE(IsOpen(form->inFd));
                EXPECT_EQ(::lseek(form->inFd, 0, SEEK_CUR), header.sampleStart);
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
                                  .Raw(kit::ExtensibleFmtPayload())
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
    const Bytes extensible = kit::ExtensibleFmtPayload();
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
