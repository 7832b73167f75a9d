// Inputs past 2 GiB and size fields up to 0xFFFFFFFF: the header reader, the form's fields
// and the conversion give the same lines, values and bytes on every target, 32-bit ones
// included. The big inputs are sparse files that cost no disk space.
#include <unistd.h>

#include <algorithm>

#include "FormFixture.h"
#include "SparseFile.h"

namespace {

const Format kStereo24{.channels = 2, .rate = 48000, .bits = 24};

// A 24-bit stereo file of about 2.4 GB whose fmt chunk claims 0x7FFFFFF0 bytes: its first
// 20 are the fmt payload (16) and four zeros, the data chunk follows at 2 GiB + 4, so the
// samples start past 2 GiB.
constexpr uint32_t kHugeFmtSize = 0x7FFFFFF0;
constexpr int64_t kDataIdAt = 20 + int64_t{kHugeFmtSize};  // 0x80000004
constexpr int64_t kSamplesAt = kDataIdAt + 8;
constexpr uint32_t kDataBytes = 6 * 42000000;  // 42 million frames
constexpr int64_t kFileLength = kSamplesAt + kDataBytes;
constexpr size_t kTwoBlocks = 2 * 32768 * 6;  // what a 1-second limit converts at 48 kHz

using kit::WidenedTo32;

class LargeFileTest : public FormTest {
protected:
    bool WriteSamplesPastTwoGiB(const std::string& path) {
        const Bytes head = ByteWriter{}
                               .Id("RIFF")
                               .U32(static_cast<uint32_t>(kFileLength - 8))
                               .Id("WAVE")
                               .Id("fmt ")
                               .U32(kHugeFmtSize)
                               .Raw(FmtPayload(kStereo24))
                               .bytes;
        const Bytes dataHead = ByteWriter{}.Id("data").U32(kDataBytes).bytes;
        return WriteSparseFile(path, kFileLength,
                               {{0, head}, {kDataIdAt, dataHead}, {kSamplesAt, samples}});
    }
    const Bytes samples = PatternBytes(kTwoBlocks + 4096);
};

TEST_F(LargeFileTest, SamplesPastTwoGiBAreFoundReadAndConverted) {
    const std::string big = Path("big.wav");
    ASSERT_TRUE(WriteSamplesPastTwoGiB(big));
    ChooseInput(big);
    EXPECT_EQ(Lines(*form),
              (std::vector<std::string>{
                  "RIFF", "2399483652", "WAVE", "+sub chanck 1", "fmt ", "2147483632",
                  " freq=48000", " channel=2", " navg=288000", " nblock=6", " nbit=24",
                  "+sub chanck 2", "data", "252000000", "データサイズは、24ビットです。 ",
                  "blockサイズは、6ビットです。 ", "チャンネル数は、2ビットです。 "}));
    EXPECT_EQ(form->fileSize, INT32_MAX) << "the 32-bit field holds what it can";
    EXPECT_EQ(form->dataSize, kDataBytes);
    ASSERT_TRUE(form->Button2->Enabled());

    ASSERT_TRUE(form->ReadWavHeader(1).Ok());
    EXPECT_EQ(::lseek(form->inFd, 0, SEEK_CUR), kSamplesAt);
    ::close(form->inFd);

    ChooseOutput(Path("out.wav"));
    form->CheckBox1->SetChecked(true);
    form->Edit1->SetText("1");
    windows.Click(*form->Button5);
    EXPECT_EQ(Lines(*form).back(), "ファイル書き込み終了");
    const Bytes out = Read(Path("out.wav"));
    ASSERT_EQ(out.size(), 46 + kTwoBlocks / 3 * 4);
    EXPECT_TRUE(Bytes(out.begin() + 46, out.end()) ==
                WidenedTo32(Bytes(samples.begin(), samples.begin() + kTwoBlocks), 3))
        << "the samples did not come from past 2 GiB";
}

// Size fields past 2^31 (logged as the unsigned numbers they are), or that reach past the
// end of the file.
struct SizeFieldCase {
    const char* name;
    uint32_t riffSize, fmtSize, dataSize;
    std::vector<std::string> lines;
    bool dataChunkFound;
};

Bytes FileOf(const SizeFieldCase& c, const Bytes& fmtPayload, const Bytes& samples) {
    return ByteWriter{}
        .Id("RIFF")
        .U32(c.riffSize)
        .Id("WAVE")
        .Id("fmt ")
        .U32(c.fmtSize)
        .Raw(fmtPayload)
        .Id("data")
        .U32(c.dataSize)
        .Raw(samples)
        .bytes;
}

TEST_F(LargeFileTest, SizeFieldsUpTo0xFFFFFFFFReadTheSame) {
    const Format stereo16{.channels = 2, .rate = 44100, .bits = 16};
    auto withFmt16 = [](std::vector<std::string> lines, const char* fmtSize,
                        const std::vector<std::string>& after) {
        lines.insert(lines.end(), {"fmt ", fmtSize, " freq=44100", " channel=2", " navg=176400",
                                   " nblock=4", " nbit=16", "+sub chanck 2"});
        lines.insert(lines.end(), after.begin(), after.end());
        return lines;
    };
    const std::vector<SizeFieldCase> cases = {
        // The skip past the rest of the fmt payload stops at the end of the file.
        {"fmt size 0x7FFFFFFF", 0x80000000u, 0x7FFFFFFFu, 8,
         withFmt16({"RIFF", "2147483648", "WAVE", "+sub chanck 1"}, "2147483647",
                   {"", "0", "error:head is not 'data' "}),
         false},
        // Past 2^31 (negative as a signed field): no payload is read; the next id is read
        // where the payload begins.
        {"fmt size 0x80000000",
         0x80000000u,
         0x80000000u,
         8,
         {"RIFF", "2147483648", "WAVE", "+sub chanck 1", "fmt ", "2147483648", " freq=0",
          " channel=0", " navg=0", " nblock=0", " nbit=0", "+sub chanck 2", "\x01", "44100",
          "error:head is not 'data' ", " find <data>", "8"},
         true},
        {"data size 0x80000000", 0xFFFFFFFEu, 16, 0x80000000u,
         withFmt16({"RIFF", "4294967294", "WAVE", "+sub chanck 1"}, "16", {"data", "2147483648"}),
         true},
        {"data size 0xFFFFFFFE", 0x7FFFFFFFu, 16, 0xFFFFFFFEu,
         withFmt16({"RIFF", "2147483647", "WAVE", "+sub chanck 1"}, "16", {"data", "4294967294"}),
         true},
    };
    const Bytes samples = PatternBytes(8);
    for (const SizeFieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("in.wav", FileOf(c, FmtPayload(stereo16), samples));
        form->OpenDialog1->SetFileName(path);
        form->Memo1->Lines->Clear();
        EXPECT_TRUE(form->ReadWavHeader(0).Ok());
        EXPECT_EQ(Lines(*form), c.lines);
        EXPECT_EQ(form->dataChunkFound, c.dataChunkFound);
        if (!c.dataChunkFound || c.fmtSize != 16) continue;

        // A data size past the end of the file: the samples that are there are converted.
        EXPECT_EQ(form->dataSize, c.dataSize);
        ChooseInput(path);
        ChooseOutput(Path("out.wav"));
        windows.Click(*form->Button5);
        EXPECT_EQ(Lines(*form).back(), "ファイル書き込み終了");
        const Bytes out = Read(Path("out.wav"));
        ASSERT_EQ(out.size(), 46 + 16u);
        EXPECT_EQ(Bytes(out.begin() + 46, out.end()), WidenedTo32(samples, 2));
        std::filesystem::remove(Path("out.wav"));
    }
}

}  // namespace
