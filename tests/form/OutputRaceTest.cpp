// What a conversion does when the output name changes under it: between the look at the
// name and the moment the new file takes it, during the run, and with a second run aimed at
// the same name. The input is never touched, no file is replaced without its own Yes, and
// no temporary file stays behind.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "FormFixture.h"
#include "vcl/Windows.h"

namespace {

const Format kStereo16{.channels = 2, .rate = 44100, .bits = 16};

class OutputRaceTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        inputBytes = PlainWav(kStereo16, PatternBytes(4 * 100000));
        input = Write("in.wav", inputBytes);
        output = Path("out.wav");
        ChooseInput(input);
        form->SaveDialog1->SetFileName(output);
    }
    std::string Convert() {
        windows.Click(*form->Button5);
        return Lines(*form).back();
    }
    // The folder holds exactly these names: nothing temporary is left.
    void ExpectFolderHolds(std::vector<std::string> names) const {
        std::sort(names.begin(), names.end());
        EXPECT_EQ(kit::DirectoryEntries(dir_), names);
    }
    size_t Questions() const {
        size_t n = 0;
        for (const auto& box : windows.Boxes()) n += box.flags == vcl::MB_YESNO;
        return n;
    }

    Bytes inputBytes;
    std::string input, output;
};

TEST_F(OutputRaceTest, ALinkToTheInputThatTakesTheNameIsNeverWrittenThrough) {
    for (const bool symbolic : {false, true}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        std::filesystem::remove(output);
        form->commandLine.beforeOutputNamed = [&] {
            if (symbolic)
                std::filesystem::create_symlink(input, output);
            else
                std::filesystem::create_hard_link(input, output);
        };
        windows.AnswerQuestionsWith(vcl::IDYES);
        EXPECT_EQ(Convert(), "出力ファイルが入力ファイルと同じです。エラー");
        EXPECT_EQ(form->lastStep.outcome, Outcome::OutputIsInput);
        EXPECT_TRUE(Read(input) == inputBytes) << "the input changed";
        ExpectFolderHolds({"in.wav", "out.wav"});
    }
}

TEST_F(OutputRaceTest, AFileThatTakesTheNameAfterTheLookGetsItsOwnQuestion) {
    const Bytes theirs{'t', 'h', 'e', 'i', 'r', 's'};
    bool written = false;
    form->commandLine.beforeOutputNamed = [&] {
        if (!written) Write("out.wav", theirs);
        written = true;
    };
    windows.QueueAnswer(vcl::IDNO);
    EXPECT_EQ(Convert(), "出力ファイルを残すため、変換を中止しました。エラー");
    EXPECT_EQ(Questions(), 1u);
    EXPECT_TRUE(Read(output) == theirs);
    ExpectFolderHolds({"in.wav", "out.wav"});

    // Answered Yes, it is replaced by the conversion.
    std::filesystem::remove(output);
    written = false;
    windows.QueueAnswer(vcl::IDYES);
    EXPECT_EQ(Convert(), "ファイル書き込み終了");
    EXPECT_EQ(Read(output).size(), 46 + 8 * 100000u);
    ExpectFolderHolds({"in.wav", "out.wav"});
}

TEST_F(OutputRaceTest, AYesCoversOnlyTheFileItWasAskedAbout) {
    Write("out.wav", {'o', 'l', 'd'});
    const Bytes newer{'n', 'e', 'w', 'e', 'r'};
    bool replaced = false;
    form->commandLine.beforeOutputNamed = [&] {
        if (replaced) return;
        replaced = true;
        std::filesystem::remove(output);
        Write("out.wav", newer);  // another file under the same name
    };
    windows.QueueAnswer(vcl::IDYES);
    windows.QueueAnswer(vcl::IDNO);
    EXPECT_EQ(Convert(), "出力ファイルを残すため、変換を中止しました。エラー");
    EXPECT_EQ(Questions(), 2u);
    EXPECT_TRUE(Read(output) == newer);
    ExpectFolderHolds({"in.wav", "out.wav"});
}

// A second run aimed at the name while the first one writes there is refused; the first
// goes on and its file is whole.
TEST_F(OutputRaceTest, ASecondRunAtTheSameNameIsRefusedWhileTheFirstWrites) {
    windows.AnswerQuestionsWith(vcl::IDYES);
    std::vector<std::string> secondRun;
    bool started = false;
    windows.OnProgress = [&](int percent) {
        if (started || percent == 0 || percent == 100) return;
        started = true;
        TForm1 second(nullptr);
        second.OpenDialog1->SetFileName(Path("other.wav"));
        second.SaveDialog1->SetFileName(output);
        Write("other.wav", PlainWav(kStereo16, PatternBytes(400, 7)));
        second.ConvertToS32();
        secondRun = second.Memo1->Lines->Lines();
        EXPECT_EQ(second.lastStep.outcome, Outcome::OutputBusy);
    };
    EXPECT_EQ(Convert(), "ファイル書き込み終了");
    ASSERT_TRUE(started);
    ASSERT_FALSE(secondRun.empty());
    EXPECT_EQ(secondRun.back(), "出力ファイルのオープンに失敗しました。エラー");
    const Bytes out = Read(output);
    kit::ExpectOutputHeader(out, 2, 44100);
    EXPECT_EQ(out.size(), 46 + 8 * 100000u);
    ExpectFolderHolds({"in.wav", "other.wav", "out.wav"});
}

// A file that another run holds is refused before any question: a Yes could not free it.
TEST_F(OutputRaceTest, AFileAnotherRunWritesIsRefusedWithoutAQuestion) {
    const Bytes theirs{'t', 'h', 'e', 'i', 'r', 's'};
    Write("out.wav", theirs);
    const int otherRun = ::open(output.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(otherRun, 0);
    ASSERT_EQ(::flock(otherRun, LOCK_EX | LOCK_NB), 0);
    windows.AnswerQuestionsWith(vcl::IDYES);
    EXPECT_EQ(Convert(), "出力ファイルのオープンに失敗しました。エラー");
    EXPECT_EQ(form->lastStep.outcome, Outcome::OutputBusy);
    EXPECT_EQ(Questions(), 0u);
    ::close(otherRun);
    EXPECT_TRUE(Read(output) == theirs);
    ExpectFolderHolds({"in.wav", "out.wav"});
}

TEST_F(OutputRaceTest, AnOutputWhoseFolderIsRemovedDuringTheRunIsNoSuccess) {
    const std::string folder = Path("sub");
    std::filesystem::create_directory(folder);
    form->SaveDialog1->SetFileName(folder + "/out.wav");
    windows.OnProgress = [&](int percent) {
        if (percent > 0 && percent < 100) std::filesystem::remove_all(folder);
    };
    EXPECT_EQ(Convert(), "出力ファイルの書き込みに失敗しました。エラー");
    EXPECT_EQ(form->lastStep.outcome, Outcome::OutputVanished);
}

}  // namespace
