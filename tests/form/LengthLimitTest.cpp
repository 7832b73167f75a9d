// The length limit: from the check box and the seconds text to a frame count.
#include "FormFixture.h"

namespace {

class LengthLimitTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        ChooseInput(Write("in.wav", PlainWav({.channels = 2, .rate = 48000, .bits = 24}, {})));
        ASSERT_EQ(form->freq, 48000);
    }
    void Limit(const std::string& text) {
        form->CheckBox1->SetChecked(true);
        form->Edit1->SetText(text);
        form->ReadLengthLimit();
    }
};

TEST_F(LengthLimitTest, SecondsBecomeWholeSecondsOfFramesAtLeastOne) {
    struct Case {
        const char* text;
        float seconds;
        const char* logged;
        int32_t frames;
    };
    const Case cases[] = {
        {"0", 1.0f, "1", 48000},
        {"0.5", 1.0f, "1", 48000},
        {"-3", 1.0f, "1", 48000},
        {"2.5", 2.5f, "2.5", 96000},
        {"10.1", 10.1f, "10.1000003814697", 480000},
        {"100.7", 100.7f, "100.699996948242", 4800000},
        {"2.99999999", 3.0f, "3", 144000},
        {" 7 ", 7.0f, "7", 336000},
        {"1e2", 100.0f, "100", 4800000},
        // 44740 s at 48 kHz pass 2^31 frames: held at the largest 32-bit count.
        {"44740", 44740.0f, "44740", 2147483647},
        {"1e30", 1e30f, "1.00000001504747E30", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Limit(c.text);
        EXPECT_EQ(form->limitSeconds, c.seconds);
        EXPECT_EQ(Lines(*form).back(), std::string("先頭からの長さ　およそ") + c.logged);
        EXPECT_EQ(form->limitFrames, c.frames);
    }
}

TEST_F(LengthLimitTest, AnUntickedBoxMeansNoLimitWhateverTheText) {
    const auto before = Lines(*form);
    form->Edit1->SetText("abc");
    form->ReadLengthLimit();
    EXPECT_EQ(form->limitFrames, -1);
    EXPECT_EQ(Lines(*form), before);
}

TEST_F(LengthLimitTest, TextThatIsNoNumberRaisesAndChangesNothing) {
    Limit("2.5");
    for (const char* text : {"abc", "", "1,5", "2.5x", "1e", "--1", "1e39"}) {
        SCOPED_TRACE(text);
        form->Edit1->SetText(text);
        EXPECT_THROW(form->ReadLengthLimit(), vcl::Exception);
        EXPECT_EQ(form->limitSeconds, 2.5f);
        EXPECT_EQ(form->limitFrames, 96000);
    }
    form->Edit1->SetText("abc");
    try {
        form->ReadLengthLimit();
    } catch (const vcl::EConvertError& error) {
        EXPECT_EQ(error.Message(), "'abc' is not a valid floating point value");
    }
    form->Edit1->SetText("1e39");
    EXPECT_THROW(form->ReadLengthLimit(), vcl::EOverflow);
}

TEST_F(LengthLimitTest, ANumberErrorEndsTheClickBeforeAnyConversion) {
    form->Button4->SetEnabled(true);
    form->CheckBox1->SetChecked(true);
    form->Edit1->SetText("abc");
    const auto before = Lines(*form);
    for (TButton* button : {form->Button5, form->Button4}) {
        windows.Click(*button);
        ASSERT_FALSE(windows.Boxes().empty());
        EXPECT_TRUE(windows.Boxes().back().error);
        EXPECT_EQ(windows.Boxes().back().text, "'abc' is not a valid floating point value");
        EXPECT_EQ(Lines(*form), before);
        EXPECT_FALSE(std::filesystem::exists(Path("in_32bit_4ch.wav")));
        EXPECT_TRUE(form->Button4->Enabled());
    }
}

TEST(LengthLimitWithoutHeader, NoSampleRateMeansNoLimit) {
    vcl::ScriptedWindowSystem windows;
    vcl::Application->SetWindowSystem(&windows);
    TForm1 form(nullptr);
    form.CheckBox1->SetChecked(true);
    form.ReadLengthLimit();
    EXPECT_EQ(form.limitFrames, 0);
    vcl::Application->SetWindowSystem(nullptr);
}

}  // namespace
