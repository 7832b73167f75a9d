// Choosing the output with (2): the question before an existing file is deleted, and which
// name the conversions write to afterwards.
#include <sys/stat.h>

#include "FormFixture.h"
#include "Unprivileged.h"
#include "vcl/Windows.h"

namespace {

const char* const kQuestion = "既に同一名のファイルが存在します。そのファイルを削除しますか？";

class OutputSelectionTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        input = Write("in.wav", PlainWav({.channels = 2, .bits = 16}, PatternBytes(16)));
        ChooseInput(input);
        ASSERT_TRUE(form->Button2->Enabled());
    }
    std::string input;
};

TEST_F(OutputSelectionTest, ANewNameIsLoggedAndEnablesTheConversionWithoutAQuestion) {
    ChooseOutput(Path("out"));  // the dialog adds the default extension
    EXPECT_EQ(form->SaveDialog1->FileName(), Path("out.wav"));
    EXPECT_EQ(Lines(*form).back(), Path("out.wav"));
    EXPECT_TRUE(form->Button4->Enabled());
    EXPECT_TRUE(windows.Boxes().size() == 1);  // only the start-up warning
    EXPECT_EQ(windows.Dialogs().back().startName, Path("in_32bit_4ch.wav"));
}

TEST_F(OutputSelectionTest, AnExistingFileIsDeletedAtOnceOnYes) {
    const std::string existing = Write("old.wav", PatternBytes(10));
    windows.QueueAnswer(vcl::IDYES);
    ChooseOutput(existing);
    ASSERT_EQ(windows.Boxes().size(), 2u);
    EXPECT_EQ(windows.Boxes()[1].caption, "確認");
    EXPECT_EQ(windows.Boxes()[1].text, kQuestion);
    EXPECT_EQ(windows.Boxes()[1].flags, vcl::MB_YESNO);
    EXPECT_FALSE(std::filesystem::exists(existing));
    EXPECT_TRUE(form->Button4->Enabled());
    EXPECT_EQ(form->SaveDialog1->FileName(), existing);
}

// The command line's way: Yes at (2) keeps the file; the conversion asks again and replaces
// it as the new file takes its name, or keeps it on No.
TEST_F(OutputSelectionTest, ReplacingWhenNamedLeavesTheFileToTheConversion) {
    form->commandLine.replaceWhenNamed = true;
    const Bytes kept = PatternBytes(10);
    const std::string existing = Write("old.wav", kept);
    windows.QueueAnswer(vcl::IDYES);
    ChooseOutput(existing);
    EXPECT_EQ(Read(existing), kept);
    EXPECT_TRUE(form->Button4->Enabled());

    windows.QueueAnswer(vcl::IDNO);
    windows.Click(*form->Button4);
    EXPECT_EQ(form->lastStep.outcome, Outcome::OutputKept);
    EXPECT_EQ(Read(existing), kept);

    windows.QueueAnswer(vcl::IDYES);
    windows.QueueAnswer(vcl::IDYES);
    ChooseOutput(existing);
    windows.Click(*form->Button4);
    EXPECT_EQ(form->lastStep.outcome, Outcome::Converted);
    ASSERT_EQ(windows.Boxes().size(), 5u);  // the warning, then (2), (3), (2) and (3) asked
    EXPECT_EQ(windows.Boxes()[4].text, kQuestion);
    EXPECT_EQ(Read(existing).size(), 46 + 4 * 4u * 4);
}

TEST_F(OutputSelectionTest, NoKeepsTheFileAndTheNameBeforeIt) {
    ChooseOutput(Path("first.wav"));
    ASSERT_TRUE(form->Button4->Enabled());
    const Bytes kept = PatternBytes(10);
    const std::string existing = Write("keep.wav", kept);
    windows.QueueAnswer(vcl::IDNO);
    ChooseOutput(existing);
    EXPECT_EQ(Read(existing), kept);
    EXPECT_EQ(form->SaveDialog1->FileName(), Path("first.wav"));
    EXPECT_TRUE(form->Button4->Enabled());
    EXPECT_EQ(Lines(*form).back(), existing);
}

TEST_F(OutputSelectionTest, TheInputItselfIsRefusedWithoutAQuestion) {
    const Bytes original = Read(input);
    for (const std::string& sameFile : {input, Path("./sub/../in.wav")}) {
        std::filesystem::create_directories(Path("sub"));
        ChooseOutput(sameFile);
        const auto lines = Lines(*form);
        EXPECT_EQ(lines[lines.size() - 2], sameFile);
        EXPECT_EQ(lines.back(), "出力ファイルが入力ファイルと同じです。エラー");
        EXPECT_EQ(windows.Boxes().size(), 1u);
        EXPECT_EQ(Read(input), original);
        EXPECT_EQ(form->SaveDialog1->FileName(), Path("in_32bit_4ch.wav"));
        EXPECT_FALSE(form->Button4->Enabled());
    }
}

TEST_F(OutputSelectionTest, AFailedDeletionIsReportedAndKeepsTheConversionDisabled) {
    std::filesystem::create_directories(Path("locked"));
    const std::string existing = Write("locked/old.wav", PatternBytes(10));
    std::filesystem::permissions(dir_, std::filesystem::perms::all);
    ::chmod(Path("locked").c_str(), 0555);  // no one may remove entries from it
    EXPECT_TRUE(RunUnprivileged([&] {
        windows.QueueAnswer(vcl::IDYES);
        ChooseOutput(existing);
        EXPECT_EQ(Lines(*form).back(), "ファイルの削除に失敗しました。エラー");
        EXPECT_TRUE(std::filesystem::exists(existing));
        EXPECT_FALSE(form->Button4->Enabled());
    }));
    ::chmod(Path("locked").c_str(), 0755);
}

TEST_F(OutputSelectionTest, TwoOutputsInARowStandInTheLogOneLineEach) {
    ChooseOutput(Path("a.wav"));
    ChooseOutput(Path("b.wav"));
    const auto lines = Lines(*form);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{Path("a.wav"), Path("b.wav")}));
    EXPECT_EQ(windows.Dialogs().back().startName, Path("a.wav"));
    // A cancelled dialog changes nothing.
    windows.QueueDialog(std::nullopt);
    windows.Click(*form->Button2);
    EXPECT_EQ(Lines(*form), lines);
    EXPECT_EQ(form->SaveDialog1->FileName(), Path("b.wav"));
}

}  // namespace
