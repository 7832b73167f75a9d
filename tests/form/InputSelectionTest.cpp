// Choosing the input with (1): the open test, the default output name in the save dialog,
// the summary lines and which inputs make (2) usable.
#include "FormFixture.h"

namespace {

using InputSelectionTest = FormTest;

TEST_F(InputSelectionTest, ACancelledDialogOnlyResetsSizeAndProgress) {
    form->Memo1->Lines->Add("earlier line");
    form->SaveDialog1->SetFileName("/earlier/out.wav");
    form->fileSize = 1234;
    form->ProgressBar1->SetPosition(50);
    windows.QueueDialog(std::nullopt);
    windows.Click(*form->Button1);
    EXPECT_EQ(form->fileSize, 0);
    EXPECT_EQ(form->ProgressBar1->Position(), 0);
    EXPECT_EQ(Lines(*form), (std::vector<std::string>{"", "earlier line"}));
    EXPECT_EQ(form->SaveDialog1->FileName(), "/earlier/out.wav");
    ASSERT_EQ(windows.Dialogs().size(), 1u);
    EXPECT_EQ(windows.Dialogs()[0].title, "Open a wav file");
}

TEST_F(InputSelectionTest, AnInputThatCannotBeOpenedIsAppendedToTheLog) {
    form->Memo1->Lines->Add("earlier line");
    for (const std::string& path : {Path("missing.wav"), Path("")}) {
        SCOPED_TRACE(path);
        ChooseInput(path);
        const auto lines = Lines(*form);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], path);
        EXPECT_EQ(lines.back(), "ファイルがオープンできません。エラー ");
        EXPECT_EQ(lines[1], "earlier line");
        EXPECT_EQ(form->fileSize, 0);
        EXPECT_EQ(form->SaveDialog1->FileName(), "");
        EXPECT_FALSE(form->Button2->Enabled());
    }
}

struct FormatCase {
    Format format;
    bool accepted;
    bool channelError;
};

TEST_F(InputSelectionTest, OnlyStereo16BitOrPacked24BitMakesOutputChoiceUsable) {
    const FormatCase cases[] = {
        {{.channels = 1, .bits = 16}, false, true},
        {{.channels = 6, .bits = 24}, false, true},
        {{.channels = 2, .bits = 24, .blockAlign = 6}, true, false},
        {{.channels = 2, .bits = 24, .blockAlign = 7}, true, false},
        {{.channels = 2, .bits = 24, .blockAlign = 8}, false, false},
        {{.channels = 2, .bits = 16, .blockAlign = 4}, true, false},
        {{.channels = 2, .bits = 16, .blockAlign = 5}, true, false},
        {{.channels = 2, .bits = 8}, false, false},
        {{.channels = 2, .bits = 32}, false, false},
        {{.channels = 2, .bits = 24, .blockAlign = 0xFFFA}, false, false},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.channels << " channels, " << c.format.bits
                                        << " bits, align " << c.format.Align());
        TearDown();
        SetUp();
        const Bytes file = PlainWav(c.format, PatternBytes(24));
        ChooseInput(Write("in.wav", file));
        const auto lines = Lines(*form);
        std::vector<std::string> summary = {
            "データサイズは、" + std::to_string(c.format.bits) + "ビットです。 ",
            "blockサイズは、" + std::to_string(static_cast<int16_t>(c.format.Align())) +
                "ビットです。 ",
            "チャンネル数は、" + std::to_string(c.format.channels) + "ビットです。 "};
        if (c.channelError)
            summary.push_back("エラー：　チェンネル数は２（ステレオ）しか選べません。");
        ASSERT_EQ(lines.size(), 14 + summary.size());
        EXPECT_EQ(lines[0], "RIFF");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 14, lines.end()), summary);
        EXPECT_EQ(form->Button2->Enabled(), c.accepted);
        EXPECT_EQ(form->fileSize, static_cast<int32_t>(file.size()));
        EXPECT_EQ(form->SaveDialog1->FileName(), Path("in_32bit_4ch.wav"));
    }
}

TEST_F(InputSelectionTest, ARefusedInputLeavesAnEarlierEnablementInPlace) {
    ChooseInput(Write("good.wav", PlainWav({.channels = 2, .bits = 24}, {})));
    ASSERT_TRUE(form->Button2->Enabled());
    form->Button4->SetEnabled(true);
    for (const std::string& refused : {Write("mono.wav", PlainWav({.channels = 1, .bits = 16}, {})),
                                       Write("empty.wav", {}), Path("missing.wav")}) {
        ChooseInput(refused);
        EXPECT_TRUE(form->Button2->Enabled()) << refused;
        EXPECT_TRUE(form->Button4->Enabled()) << refused;
    }
    // An empty file reads as zero channels: refused with the channel line, not as the
    // stereo file chosen before it.
    ChooseInput(Path("empty.wav"));
    EXPECT_EQ(Lines(*form).back(), "エラー：　チェンネル数は２（ステレオ）しか選べません。");
}

}  // namespace
