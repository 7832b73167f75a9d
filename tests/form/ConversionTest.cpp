// The conversion driver through the buttons: the output file, its header after every
// block, the log, and every refusal before the output is touched.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "FormFixture.h"
#include "vcl/Windows.h"

namespace {

using kit::ExpectOutputHeader;
using kit::Le16;
using kit::Le32;

class ConversionTest : public FormTest {
protected:
    // Chooses `file` as input and `output` as output (through (2) when it is usable).
    void Prepare(const Bytes& file, const std::string& outputName = "out.wav") {
        ChooseInput(Write("in.wav", file));
        output = Path(outputName);
        if (form->Button2->Enabled())
            ChooseOutput(output);
        else
            form->SaveDialog1->SetFileName(output);
    }
    void Convert(bool fourChannel) { windows.Click(fourChannel ? *form->Button4 : *form->Button5); }
    std::vector<std::string> RunLines() const {
        const auto all = Lines(*form);
        return {all.begin() + static_cast<long>(before), all.end()};
    }
    void MarkLog() { before = Lines(*form).size(); }

    std::string output;
    size_t before = 0;
};

const Format kStereo24{.channels = 2, .rate = 48000, .bits = 24};
const Format kStereo16{.channels = 2, .rate = 44100, .bits = 16};

TEST_F(ConversionTest, WritesTheSamplesWithTheirOwnChannelCount) {
    struct Case {
        const char* name;
        Format format;
        size_t sampleBytes;
        int readSize;
        size_t outputBytes;
    };
    const Case cases[] = {
        {"empty sample data", kStereo24, 0, 196608, 0},
        {"5 frames of 24-bit stereo", kStereo24, 30, 196608, 40},
        {"5 frames of 16-bit stereo", kStereo16, 20, 131072, 40},
        {"a trailing partial 24-bit sample", kStereo24, 7, 196608, 8},
        // Whole frames only: the lone sample of a half frame is dropped like a partial one.
        {"an odd number of 24-bit samples", kStereo24, 9, 196608, 8},
        {"6-channel data ending inside a frame",
         {.channels = 6, .rate = 48000, .bits = 24},
         33,
         196596,
         24},
        {"6-channel 24-bit", {.channels = 6, .rate = 48000, .bits = 24}, 36, 196596, 48},
        {"mono 16-bit", {.channels = 1, .rate = 8000, .bits = 16}, 6, 131072, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes samples = PatternBytes(c.sampleBytes);
        Prepare(PlainWav(c.format, samples));
        MarkLog();
        form->Button4->SetEnabled(true);
        Convert(false);
        const Bytes out = Read(output);
        ExpectOutputHeader(out, c.format.channels, c.format.rate);
        EXPECT_EQ(out.size(), 46 + c.outputBytes);
        Bytes expected = kit::WidenedTo32(samples, c.format.bits / 8);
        expected.resize(c.outputBytes);
        EXPECT_EQ(Bytes(out.begin() + 46, out.end()), expected);
        EXPECT_EQ((out.size() - 46) % (4u * c.format.channels), 0u) << "not whole frames";
        const auto lines = RunLines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "RIFF");  // the header is read and logged again
        EXPECT_EQ(lines[lines.size() - 2], "read_size0= " + std::to_string(c.readSize));
        EXPECT_EQ(lines.back(), "ファイル書き込み終了");
        EXPECT_EQ(form->ProgressBar1->Position(), 100);
        EXPECT_FALSE(form->Button4->Enabled());
        ASSERT_TRUE(std::filesystem::remove(output));
    }
}

TEST_F(ConversionTest, FourChannelsFromStereo) {
    struct Case {
        Format format;
        size_t sampleBytes;
        size_t frames;
    };
    for (const Case& c : {Case{kStereo24, 0, 0}, Case{kStereo24, 30, 5}, Case{kStereo24, 9, 1},
                          Case{kStereo16, 20, 5}}) {
        SCOPED_TRACE(testing::Message() << c.format.bits << " bits, " << c.sampleBytes << " bytes");
        const Bytes samples = PatternBytes(c.sampleBytes);
        Prepare(PlainWav(c.format, samples));
        MarkLog();
        Convert(true);
        const Bytes out = Read(output);
        ExpectOutputHeader(out, 4, c.format.rate);
        ASSERT_EQ(out.size(), 46 + c.frames * 16);
        // "STEREO" (no item picked) repeats the widened left and right samples.
        const Bytes stereo = kit::WidenedTo32(samples, c.format.bits / 8);
        for (size_t f = 0; f < c.frames; ++f) {
            const Bytes lr(stereo.begin() + 8 * f, stereo.begin() + 8 * f + 8);
            Bytes frame = lr;
            frame.insert(frame.end(), lr.begin(), lr.end());
            EXPECT_EQ(Bytes(out.begin() + 46 + 16 * f, out.begin() + 62 + 16 * f), frame);
        }
        EXPECT_EQ(RunLines().back(), "ファイル書き込み終了");
        EXPECT_FALSE(form->Button4->Enabled());
        ASSERT_TRUE(std::filesystem::remove(output));
    }
}

TEST_F(ConversionTest, OnlyTheDataChunkIsConverted) {
    const Bytes samples = PatternBytes(24);
    Bytes file = PlainWav(kStereo24, samples);
    const Bytes list = ByteWriter{}.Id("LIST").U32(8).Id("INFO").Id("abcd").bytes;
    file.insert(file.end(), list.begin(), list.end());
    Prepare(file);
    Convert(false);
    const Bytes out = Read(output);
    EXPECT_EQ(Bytes(out.begin() + 46, out.end()), kit::WidenedTo32(samples, 3));

    // A size field of 0 or 0xFFFFFFFF (as streaming writers leave it) means: to the end.
    for (uint32_t unknown : {0u, 0xFFFFFFFFu}) {
        Bytes open = PlainWav(kStereo24, samples);
        open[40] = unknown & 0xFF;
        open[41] = open[42] = open[43] = unknown >> 24;
        Prepare(open, "open.wav");
        windows.QueueAnswer(vcl::IDYES);
        Convert(false);
        EXPECT_EQ(Read(output).size(), 46 + 32u) << unknown;
    }
}

TEST_F(ConversionTest, TheAmountComesFromTheOpenInputNotFromTheChoiceBefore) {
    const Bytes samples = PatternBytes(60);
    Prepare(PlainWav(kStereo16, samples));
    windows.QueueDialog(std::nullopt);  // a cancelled choice sets the recorded size to 0
    windows.Click(*form->Button1);
    ASSERT_EQ(form->fileSize, 0);
    Convert(false);
    EXPECT_EQ(Read(output).size(), 46 + 120u);
}

TEST_F(ConversionTest, TheHeaderDescribesThisRunsInput) {
    Prepare(PlainWav(kStereo24, PatternBytes(12)));
    Convert(false);
    ExpectOutputHeader(Read(output), 2, 48000);
    // Another input of another rate, read only by the conversion itself.
    Write("in.wav", PlainWav({.channels = 2, .rate = 96000, .bits = 16}, PatternBytes(8)));
    form->SaveDialog1->SetFileName(Path("second.wav"));
    form->Button4->SetEnabled(true);
    Convert(true);
    ExpectOutputHeader(Read(Path("second.wav")), 4, 96000);
}

TEST_F(ConversionTest, TheOutputIsAValidWavAfterEveryBlock) {
    Prepare(PlainWav(kStereo24, PatternBytes(6 * 100000)));
    std::vector<int> progress;
    windows.OnProgress = [&](int percent) {
        progress.push_back(percent);
        SCOPED_TRACE(percent);
        ExpectOutputHeader(Read(output), 2, 48000);
    };
    Convert(false);
    EXPECT_EQ(progress, (std::vector<int>{32, 65, 98, 100}));
    EXPECT_EQ(Read(output).size(), 46 + 800000u);
}

TEST_F(ConversionTest, AFailedWriteStopsWithAValidShorterFile) {
    Prepare(PlainWav(kStereo24, PatternBytes(6 * 100000)));
    MarkLog();
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const rlimit small{300000, old.rlim_max};
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    // Lowered after the run checked its planned size against the limits it knew.
    bool lowered = false;
    form->commandLine.beforeOutputNamed = [&] { lowered = ::setrlimit(RLIMIT_FSIZE, &small) == 0; };
    const bool result = form->ConvertToS32().Ok();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(lowered);
    EXPECT_FALSE(result);
    EXPECT_EQ(RunLines().back(), "出力ファイルの書き込みに失敗しました。エラー");
    const Bytes out = Read(output);
    ExpectOutputHeader(out, 2, 48000);
    EXPECT_EQ(out.size(), 46 + 262144u);
    EXPECT_EQ(::fcntl(form->inFd, F_GETFD), -1);
    EXPECT_EQ(::fcntl(form->outFd, F_GETFD), -1);
}

// A file-size limit the output is planned past: the window's line for an output that
// cannot be created, before anything is written.
TEST_F(ConversionTest, AFileSizeLimitKnownAtTheStartRefusesBeforeTheOutputIsTouched) {
    Prepare(PlainWav(kStereo24, PatternBytes(6 * 100000)));
    MarkLog();
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const rlimit small{300000, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Result result = form->ConvertToS32();
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(result.outcome, Outcome::OutputPastFileLimit);
    EXPECT_EQ(result.detail,
              "would be 800046 bytes, more than the 300000 bytes that the file-size limit "
              "allows; nothing was written");
    EXPECT_EQ(RunLines().back(), "出力ファイルのオープンに失敗しました。エラー");
    EXPECT_NE(::access(output.c_str(), F_OK), 0) << "the output was created";
    EXPECT_EQ(::fcntl(form->inFd, F_GETFD), -1);
}

TEST_F(ConversionTest, RefusalsComeBeforeTheOutputIsTouched) {
    struct Case {
        const char* name;
        Bytes file;
        bool fourChannel;
        const char* line;
    };
    // "RIFF", "WAVE" and a 24-bit stereo fmt chunk, for the chunks that follow it.
    auto WithFmt = [] {
        return ByteWriter{}.Id("RIFF").U32(60).Id("WAVE").Id("fmt ").U32(16).Raw(
            FmtPayload(kStereo24));
    };
    const Case cases[] = {
        {"no data chunk", WithFmt().Id("LIST").U32(4).Id("abcd").bytes, false,
         "データチャンクが見つかりません。エラー"},
        {"fact followed by another chunk",
         WithFmt().Id("fact").U32(4).U32(1).Id("LIST").U32(6).Raw(PatternBytes(6)).bytes, false,
         "データチャンクが見つかりません。エラー"},
        {"8-bit", PlainWav({.channels = 2, .bits = 8}, PatternBytes(8)), false,
         "16ビットか3バイト24ビットのサンプルしか変換できません。エラー"},
        {"32-bit", PlainWav({.channels = 2, .bits = 32}, PatternBytes(8)), false,
         "16ビットか3バイト24ビットのサンプルしか変換できません。エラー"},
        {"24-bit in 4 bytes",
         PlainWav({.channels = 2, .bits = 24, .blockAlign = 8}, PatternBytes(8)), false,
         "16ビットか3バイト24ビットのサンプルしか変換できません。エラー"},
        {"no channels", PlainWav({.channels = 0, .bits = 16, .blockAlign = 4}, PatternBytes(8)),
         false, "チャンネル数が正しくありません。エラー"},
        {"mono to four channels", PlainWav({.channels = 1, .bits = 16}, PatternBytes(8)), true,
         "4ch変換はステレオ（2チャンネル）の入力しか選べません。エラー"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes existing = PatternBytes(5);
        Write("out.wav", existing);
        ChooseInput(Write("in.wav", c.file));
        form->SaveDialog1->SetFileName(Path("out.wav"));
        form->Button4->SetEnabled(true);
        MarkLog();
        windows.AnswerQuestionsWith(vcl::IDYES);
        EXPECT_FALSE((c.fourChannel ? form->ConvertTo4chS32() : form->ConvertToS32()).Ok());
        EXPECT_EQ(RunLines().back(), c.line);
        EXPECT_EQ(Read(Path("out.wav")), existing);
        EXPECT_EQ(::fcntl(form->inFd, F_GETFD), -1);
    }
}

TEST_F(ConversionTest, TheInputIsNeverItsOwnOutput) {
    const Bytes file = PlainWav(kStereo24, PatternBytes(30));
    Prepare(file);
    std::filesystem::create_hard_link(Path("in.wav"), Path("link.wav"));
    for (const std::string& name : {Path("in.wav"), Path("link.wav")}) {
        form->SaveDialog1->SetFileName(name);
        MarkLog();
        windows.AnswerQuestionsWith(vcl::IDYES);
        Convert(false);
        EXPECT_EQ(RunLines().back(), "出力ファイルが入力ファイルと同じです。エラー");
        EXPECT_EQ(Read(Path("in.wav")), file);
    }
}

TEST_F(ConversionTest, AnExistingOutputIsOverwrittenOnlyAfterYes) {
    Prepare(PlainWav(kStereo24, PatternBytes(30)));
    Convert(false);
    const Bytes first = Read(output);
    const Bytes mine = PatternBytes(7);
    Write("out.wav", mine);
    MarkLog();
    windows.QueueAnswer(vcl::IDNO);
    Convert(false);
    EXPECT_EQ(Read(output), mine);
    EXPECT_EQ(windows.Boxes().back().caption, "確認");
    EXPECT_EQ(RunLines().back(), "出力ファイルを残すため、変換を中止しました。エラー");
    windows.QueueAnswer(vcl::IDYES);
    Convert(false);
    EXPECT_EQ(Read(output), first);
}

TEST_F(ConversionTest, AnOutputThatCannotBeCreatedIsReported) {
    Prepare(PlainWav(kStereo24, PatternBytes(30)), "missing/out.wav");
    MarkLog();
    EXPECT_FALSE(form->ConvertToS32().Ok());
    EXPECT_EQ(RunLines().back(), "出力ファイルのオープンに失敗しました。エラー");
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
    EXPECT_EQ(::fcntl(form->inFd, F_GETFD), -1);
}

TEST_F(ConversionTest, BeforeAnyInputTheConversionReportsTheMissingInput) {
    form->Button4->SetEnabled(true);
    Convert(false);
    EXPECT_EQ(Lines(*form), (std::vector<std::string>{"", "ファイルがオープンできません。エラー"}));
    EXPECT_FALSE(form->Button4->Enabled());
}

TEST_F(ConversionTest,
       OutputsBeyondTheSizeFieldsAreRefusedWithoutRf64UnlessTheLimitKeepsThemSmall) {
    // A sparse 24-bit stereo input of 1.7 GB: four channels would pass 4 GiB.
    const std::string big = Write("big.wav", PlainWav(kStereo24, {}));
    ASSERT_EQ(::truncate(big.c_str(), 1700000000), 0);
    // Its data size field says 0: everything to the end counts.
    ChooseInput(big);
    form->commandLine.longOutputs = PastRiff::Refuse;
    ChooseOutput(Path("big4.wav"));
    MarkLog();
    Convert(true);
    EXPECT_EQ(RunLines().back(), "出力ファイルが4GBを超えるため変換できません。エラー");
    EXPECT_FALSE(std::filesystem::exists(Path("big4.wav")));

    form->CheckBox1->SetChecked(true);
    form->Edit1->SetText("1");
    ChooseOutput(Path("big4.wav"));
    Convert(true);
    EXPECT_EQ(Read(Path("big4.wav")).size(), 46 + 65536 * 16u);
}

TEST_F(ConversionTest, TheWindowWritesAnOutputBeyondTheSizeFieldsAsRf64) {
    // The same 1.7 GB input, its first block a pattern; the run is stopped after that
    // block, so that the test writes half a megabyte, not 4.5 GB.
    const Bytes samples = PatternBytes(196608);
    Bytes file = PlainWav(kStereo24, samples);
    kit::PutLe32(file, 40, 0);  // the data size: to the end
    const std::string big = Write("big.wav", file);
    ASSERT_EQ(::truncate(big.c_str(), 1700000000), 0);
    ChooseInput(big);
    ChooseOutput(Path("big4.wav"));
    static std::atomic<int> stop = SIGINT;
    form->commandLine.stopRequest = &stop;
    MarkLog();
    Convert(true);
    EXPECT_EQ(form->lastStep.outcome, Outcome::Interrupted);
    const auto lines = RunLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "read_size0= 196608"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(),
                        "出力ファイルが4GBを超えるため変換できません。エラー"),
              lines.end());

    const Bytes out = Read(Path("big4.wav"));
    ASSERT_EQ(out.size(), kit::kRf64HeaderBytes + 32768 * 16u);
    kit::ExpectRf64Header(out, out.size(), 4, 48000);
    // Channels 3 and 4 carry the input's left and right, as channels 1 and 2 do.
    const Bytes expected = kit::StereoTwice(kit::WidenedTo32(samples, 3));
    EXPECT_TRUE(Bytes(out.begin() + kit::kRf64HeaderBytes, out.end()) == expected);
}

TEST_F(ConversionTest, ALimitPast2To31FramesIsPlannedInFull) {
    // A sparse 16-bit stereo input of 20 GB (about 29 hours at 48 kHz) and a limit of 44740
    // seconds: 2147520000 frames, past what the 32-bit field holds. The run stops after its
    // first block; its plan is what counts.
    const std::string big =
        Write("big.wav", PlainWav({.channels = 2, .rate = 48000, .bits = 16}, {}));
    ASSERT_EQ(::truncate(big.c_str(), 44 + 20000000000), 0);
    ChooseInput(big);
    ChooseOutput(Path("big.s32.wav"));
    form->CheckBox1->SetChecked(true);
    form->Edit1->SetText("44740");
    static std::atomic<int> stop = SIGINT;
    form->commandLine.stopRequest = &stop;
    windows.Click(*form->Button5);
    EXPECT_EQ(form->limitFrames, INT32_MAX) << "the 32-bit field holds what it can";
    EXPECT_EQ(form->limitFrames64, 2147520000);
    // Whole blocks of 32768 frames up to the first that passes the limit: 65538, where
    // the held count would give 65536.
    EXPECT_EQ(form->lastRun.plannedBytes, int64_t{65538} * 131072);
    EXPECT_EQ(form->lastStep.outcome, Outcome::Interrupted);
    const Bytes out = Read(Path("big.s32.wav"));
    kit::ExpectRf64Header(out, out.size(), 2, 48000);
}

}  // namespace
