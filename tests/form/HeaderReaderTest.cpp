// The form's header step on small files built from bytes: it logs the reader's lines,
// stores the fields, and leaves the input open or closed, for each layout of the kit's table
// (the wav suite reads the same table with the reader alone).
#include <fcntl.h>
#include <unistd.h>

#include "FormFixture.h"
#include "HeaderLayouts.h"

namespace {

const Format kStereo16{.channels = 2, .rate = 44100, .bits = 16};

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

// The form logs the reader's lines and keeps what it found, for every layout of the kit's
// table; with keepOpen 1 the input stays open at the first sample byte, otherwise (and
// whenever the fmt search gave up) it is closed.
TEST_F(HeaderReaderTest, LogsTheReadersLinesAndLeavesTheFileWhereTheSamplesStart) {
    for (const kit::HeaderLayout& c : kit::HeaderLayouts()) {
        SCOPED_TRACE(c.name);
        for (int keepOpen : {0, 1}) {
            SCOPED_TRACE(keepOpen);
            ReadFrom(Write("in.wav", c.file), keepOpen);
            EXPECT_EQ(result, c.fmtFound);
            EXPECT_EQ(Lines(*form), c.lines);
            EXPECT_EQ(form->dataChunkFound, c.dataChunkFound);
            EXPECT_EQ(form->sampleDataStart, c.sampleStart);
            if (keepOpen == 1 && c.fmtFound) {
                ASSERT_TRUE(IsOpen(form->inFd));
                EXPECT_EQ(::lseek(form->inFd, 0, SEEK_CUR), c.sampleStart);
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
