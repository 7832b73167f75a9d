// The application object serves forms on several threads at once, each form on the window
// system it was created with, and no form or window system leaves a pointer to itself
// behind when it goes.
#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Windows.h"
#include "vcl/scripted/ScriptedWindowSystem.h"

namespace {

using vcl::ComponentKind;

vcl::FormDescription SmallLayout(const std::string& name) {
    return {.name = name,
            .caption = name,
            .components = {
                {.kind = ComponentKind::Button, .name = "Go", .onClick = "GoClick"},
                {.kind = ComponentKind::Memo, .name = "Log", .items = {""}},
                {.kind = ComponentKind::OpenDialog, .name = "Open"},
            }};
}

// A form as the program's is written: a box from its constructor, and a handler that opens
// its dialog and asks the application for a box about what it chose.
class SmallForm : public vcl::TForm {
public:
    explicit SmallForm(vcl::TComponent* owner, const std::string& name = "Small")
        : TForm(owner, SmallLayout(name)) {
        Go = Find<vcl::TButton>("Go");
        Open = Find<vcl::TOpenDialog>("Open");
        BindEvents({{"GoClick", [this](vcl::TObject*) { GoClick(); }}});
        vcl::Application->MessageBox("hello from " + Name(), "start", vcl::MB_OK);
    }
    void GoClick() {
        Open->Execute();
        vcl::Application->MessageBox("opened " + Open->FileName(), "go", vcl::MB_OK);
    }
    vcl::TButton* Go;
    vcl::TOpenDialog* Open;
};

std::vector<std::string> Texts(const vcl::ScriptedWindowSystem& windows) {
    std::vector<std::string> texts;
    for (const auto& box : windows.Boxes()) texts.push_back(box.text);
    return texts;
}

// Sets the calling thread's window system for the guard's life.
class ThreadWindows {
public:
    explicit ThreadWindows(vcl::WindowSystem& windows)
        : before_(vcl::Application->SetWindowSystem(&windows)) {}
    ~ThreadWindows() { vcl::Application->SetWindowSystem(before_); }

private:
    vcl::WindowSystem* before_;
};

TEST(Application, FormsOnThreadsAtOnceEachReachTheirOwnWindowSystem) {
    constexpr int kThreads = 8, kClicks = 200;
    std::vector<vcl::ScriptedWindowSystem> windows(kThreads);
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ThreadWindows own(windows[t]);
            start.arrive_and_wait();  // all forms are made and clicked at the same time
            SmallForm* form = nullptr;
            vcl::Application->CreateForm(form);
            const std::unique_ptr<SmallForm> owned(form);
            for (int i = 0; i < kClicks; ++i) {
                windows[t].QueueDialog("in" + std::to_string(t) + ".wav");
                windows[t].Click(*form->Go);
            }
            form->Close();
        });
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        const std::string name = "thread " + std::to_string(t);
        std::vector<std::string> expected{"hello from Small"};
        expected.insert(expected.end(), kClicks, "opened in" + std::to_string(t) + ".wav");
        EXPECT_EQ(Texts(windows[t]), expected) << name;
        EXPECT_EQ(windows[t].Dialogs().size(), size_t{kClicks}) << name;
        EXPECT_TRUE(windows[t].Closed()) << name;
        EXPECT_TRUE(windows[t].Forms().empty()) << name;
    }
}

TEST(Application, AHandlerReachesItsFormsWindowSystemWhicheverTheThreadHasNow) {
    vcl::ScriptedWindowSystem first, second;
    ThreadWindows own(first);
    SmallForm form(nullptr);
    vcl::Application->SetWindowSystem(&second);

    first.QueueDialog("a.wav");
    second.Click(*form.Go);
    EXPECT_EQ(Texts(first), (std::vector<std::string>{"hello from Small", "opened a.wav"}));
    EXPECT_EQ(first.Dialogs().size(), 1u);
    EXPECT_EQ(form.Open->FileName(), "a.wav");
    form.Close();
    EXPECT_TRUE(first.Closed());

    // Outside any handler the application's boxes go where the thread says.
    vcl::Application->MessageBox("outside", "box", vcl::MB_OK);
    EXPECT_EQ(Texts(second), std::vector<std::string>{"outside"});
    EXPECT_TRUE(second.Dialogs().empty());
    EXPECT_FALSE(second.Closed());
}

TEST(Application, AnExceptionFromAHandlerIsShownOnItsFormsWindowSystem) {
    vcl::ScriptedWindowSystem first, second;
    ThreadWindows own(first);
    SmallForm form(nullptr);
    vcl::Application->SetWindowSystem(&second);
    form.Go->OnClick = [](vcl::TObject*) { throw vcl::EConvertError("not a number"); };
    EXPECT_FALSE(vcl::Application->Click(*form.Go));
    ASSERT_EQ(first.Boxes().size(), 2u);
    EXPECT_TRUE(first.Boxes().back().error);
    EXPECT_EQ(first.Boxes().back().text, "not a number");
    EXPECT_TRUE(second.Boxes().empty());
}

// Records what the application asks of it.
class RecordingWindows : public vcl::ScriptedWindowSystem {
public:
    void Run(vcl::TForm& mainForm) override { ran.push_back(mainForm.Name()); }
    std::vector<std::string> ran;
};

TEST(Application, TheMainFormIsTheOldestFormThatStillExists) {
    RecordingWindows windows;
    ThreadWindows own(windows);
    auto first = std::make_unique<SmallForm>(nullptr, "First");
    auto second = std::make_unique<SmallForm>(nullptr, "Second");
    vcl::Application->Run();
    first.reset();
    vcl::Application->Run();
    second.reset();
    vcl::Application->Run();  // no form: nothing to run
    EXPECT_EQ(windows.ran, (std::vector<std::string>{"First", "Second"}));
    EXPECT_TRUE(windows.Forms().empty());
}

TEST(Application, AFormWhoseWindowSystemWentKeepsNoPointerToIt) {
    std::unique_ptr<SmallForm> form;
    {
        vcl::ScriptedWindowSystem windows;
        ThreadWindows own(windows);
        form = std::make_unique<SmallForm>(nullptr);
        windows.Attach(*form);
        EXPECT_EQ(form->Go->Observer(), &windows);
    }
    EXPECT_THROW(form->Windows(), std::logic_error);
    EXPECT_THROW(form->Close(), std::logic_error);
    EXPECT_THROW(form->Open->Execute(), std::logic_error);
    EXPECT_EQ(form->Go->Observer(), nullptr);
    form->Find<vcl::TMemo>("Log")->Lines->Add("nobody watches");
    form.reset();
}

TEST(Application, WithoutAWindowSystemBoxesAreAFaultOfTheProgram) {
    ASSERT_EQ(vcl::Application->SetWindowSystem(nullptr), nullptr);
    EXPECT_THROW(vcl::Application->MessageBox("text", "caption", vcl::MB_OK), std::logic_error);
    EXPECT_THROW(SmallForm form(nullptr), std::logic_error);  // its constructor shows a box
}

TEST(Controls, EachControlCarriesTheKindItWasDescribedWith) {
    const vcl::FormDescription layout{
        .name = "Kinds",
        .components = {{.kind = ComponentKind::Button, .name = "Button"},
                       {.kind = ComponentKind::CheckBox, .name = "CheckBox"},
                       {.kind = ComponentKind::ComboBox, .name = "ComboBox"},
                       {.kind = ComponentKind::Edit, .name = "Edit"},
                       {.kind = ComponentKind::Label, .name = "Label"},
                       {.kind = ComponentKind::Memo, .name = "Memo"},
                       {.kind = ComponentKind::ProgressBar, .name = "ProgressBar"},
                       {.kind = ComponentKind::OpenDialog, .name = "OpenDialog"},
                       {.kind = ComponentKind::SaveDialog, .name = "SaveDialog"}}};
    vcl::ScriptedWindowSystem windows;
    ThreadWindows own(windows);
    vcl::TForm form(nullptr, layout);
    int controls = 0;
    for (const vcl::ComponentDescription& d : layout.components) {
        vcl::TComponent* component = form.FindComponent(d.name);
        ASSERT_NE(component, nullptr) << d.name;
        if (auto* control = dynamic_cast<vcl::TControl*>(component)) {
            EXPECT_EQ(control->Kind(), d.kind) << d.name;
            ++controls;
        }
    }
    EXPECT_EQ(controls, 7);
}

}  // namespace
