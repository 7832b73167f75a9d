// The window's workflow as a user goes through it: start-up, (1), (2), (3) or (3b), (4).
#include "FormFixture.h"
#include "vcl/Windows.h"

namespace {

using WorkflowTest = FormTest;

TEST_F(WorkflowTest, StartsWithTheWarningAndOnlyTheFirstStepsUsable) {
    ASSERT_EQ(windows.Boxes().size(), 1u);
    EXPECT_EQ(windows.Boxes()[0].caption, "ご注意");
    EXPECT_EQ(
        windows.Boxes()[0].text,
        "このプログラムは動作の保障はありません。データ損失など、使用者の責任でお使いください。");
    EXPECT_EQ(windows.Boxes()[0].flags, vcl::MB_OK);
    EXPECT_TRUE(form->Button1->Enabled());
    EXPECT_FALSE(form->Button2->Enabled());
    EXPECT_TRUE(form->Button3->Enabled());
    EXPECT_FALSE(form->Button4->Enabled());
    EXPECT_TRUE(form->Button5->Enabled());
    EXPECT_EQ(Lines(*form), std::vector<std::string>{""});
    EXPECT_EQ(form->ComboBox1->Text(), "STEREO");
    // The window's four modes, byte for byte and in this order; a mode added to the table
    // comes after them.
    const std::vector<std::string> modes = {"STEREO", "MONO", "MONO逆位相", "MONO逆位相2"};
    const std::vector<std::string>& items = form->ComboBox1->Items;
    ASSERT_GE(items.size(), modes.size());
    EXPECT_EQ(
        std::vector<std::string>(items.begin(), items.begin() + static_cast<long>(modes.size())),
        modes);
    EXPECT_EQ(form->ComboBox1->ItemIndex(), -1);
    EXPECT_EQ(form->Edit1->Text(), "0");
    EXPECT_FALSE(form->CheckBox1->Checked());
    EXPECT_FALSE(form->CheckBox3->Checked());
    EXPECT_EQ(form->OpenDialog1->FileName(), "");
    // A disabled button does not react.
    EXPECT_FALSE(windows.Click(*form->Button4));
    EXPECT_TRUE(windows.Dialogs().empty());
}

TEST_F(WorkflowTest, InputOutputConvertAndExit) {
    // L = 1, R = 2 in each of three frames. (Written out: gcc 12 warns falsely about a
    // vector growing by an initializer list in a loop.)
    const Bytes samples = {1, 0, 0, 2, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 2, 0, 0};
    ChooseInput(Write("take1.wav", PlainWav({.channels = 2, .rate = 48000, .bits = 24}, samples)));
    ASSERT_TRUE(form->Button2->Enabled());
    ChooseOutput(form->SaveDialog1->FileName());
    ASSERT_TRUE(form->Button4->Enabled());

    form->ComboBox1->SetItemIndex(2);  // "MONO逆位相"
    form->CheckBox3->SetChecked(true);
    windows.Click(*form->Button4);
    EXPECT_FALSE(form->Button4->Enabled());
    const Bytes out = Read(Path("take1_32bit_4ch.wav"));
    ASSERT_EQ(out.size(), 46 + 3 * 16u);
    const Bytes frame = {0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0, 0, 0x80, 0xFE, 0xFF, 0xFF};
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(Bytes(out.begin() + 46 + 16 * f, out.begin() + 62 + 16 * f), frame);

    // (2) again makes (3) usable again; the log keeps the lines of both runs.
    windows.QueueAnswer(vcl::IDYES);
    ChooseOutput(Path("take1_32bit_4ch.wav"));
    EXPECT_TRUE(form->Button4->Enabled());
    windows.Click(*form->Button5);
    EXPECT_FALSE(form->Button4->Enabled());
    const auto lines = Lines(*form);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ファイル書き込み終了"), 2);
    EXPECT_EQ(Read(Path("take1_32bit_4ch.wav")).size(), 46 + 6 * 4u);

    windows.Click(*form->Button3);
    EXPECT_TRUE(windows.Closed());
}

TEST_F(WorkflowTest, AFailedConversionStillDisablesTheFourChannelStep) {
    ChooseInput(Write("in.wav", PlainWav({.channels = 2, .bits = 16}, PatternBytes(8))));
    ChooseOutput(Path("no/such/folder/out.wav"));
    ASSERT_TRUE(form->Button4->Enabled());
    windows.Click(*form->Button4);
    EXPECT_EQ(Lines(*form).back(), "出力ファイルのオープンに失敗しました。エラー");
    EXPECT_FALSE(form->Button4->Enabled());
    EXPECT_TRUE(form->Button2->Enabled());
}

}  // namespace
