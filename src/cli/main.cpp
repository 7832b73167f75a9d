// s32conv-cli: the window's steps on the same form, without a window. Every step is a
// click on the form's buttons with the dialogs and questions answered from the options.
#include <clocale>
#include <cstdio>
#include <optional>

#include "CliOptions.h"
#include "Main1.h"
#include "ProgressMeter.h"
#include "Reasons.h"
#include "vcl/Windows.h"
#include "vcl/scripted/ScriptedWindowSystem.h"

namespace {

constexpr int kDone = 0, kRefused = 1, kUsageError = 2;

void Say(const std::string& message) { std::fprintf(stderr, "s32conv-cli: %s\n", message.c_str()); }

class CliSession {
public:
    explicit CliSession(const CliOptions& options) : options_(options), meter_(!options.quiet) {
        vcl::Application->SetWindowSystem(&windows_);
        windows_.AnswerQuestionsWith(options.yes ? vcl::IDYES : vcl::IDNO);
        windows_.OnBox = [this](const vcl::ScriptedWindowSystem::Box& box) { Report(box); };
        windows_.OnLogLine = [this](const std::string& line) {
            if (options_.quiet) return;
            std::fprintf(stdout, "%s\n", line.c_str());
            std::fflush(stdout);
        };
        windows_.OnProgress = [this](int percent) { meter_.Show(percent); };
        vcl::Application->CreateForm(form_);
        windows_.Attach(*form_);
    }

    int Run() {
        if (!ChooseInput()) return kRefused;
        if (options_.mode == CliOptions::Mode::Inspect) return kDone;
        return Convert();
    }

private:
    // (1): true when the form let (2) become usable, or, for the same-channel conversion,
    // when the input was read at all.
    bool ChooseInput() {
        windows_.QueueDialog(options_.input);
        windows_.Click(*form_->Button1);
        const StepResult step = form_->lastStep;
        if (step.Ok()) return true;
        const bool opened = step.outcome != Outcome::InputNotOpened &&
                            step.outcome != Outcome::InputNotRegular &&
                            step.outcome != Outcome::Cancelled;
        if (opened && options_.mode == CliOptions::Mode::Convert && !options_.fourChannel)
            return true;  // (3b) judges the input itself
        if (opened && options_.fourChannel && options_.mode == CliOptions::Mode::Convert)
            return Refuse({Outcome::FourChannelNeedsStereo});
        return Refuse(step);
    }

    int Convert() {
        if (!ChooseOutput()) return kRefused;
        if (options_.seconds) {
            form_->CheckBox1->SetChecked(true);
            form_->Edit1->SetText(*options_.seconds);
        }
        if (options_.fourChannel) {
            form_->CheckBox3->SetChecked(options_.zeroCh12);
            form_->ComboBox1->SetItemIndex(options_.ch34Item);
            if (options_.ch34Item >= 0)
                form_->ComboBox1->SetText(form_->ComboBox1->Items[options_.ch34Item]);
        }
        vcl::TButton& convert = options_.fourChannel ? *form_->Button4 : *form_->Button5;
        if (!windows_.Click(convert)) return kRefused;  // the error box said why
        const StepResult step = form_->lastStep;
        if (step.outcome == Outcome::Converted) return kDone;
        Refuse(step);
        return kRefused;
    }

    // (2), answered with the output name, when the form offers it.
    bool ChooseOutput() {
        output_ = options_.output.value_or(form_->SaveDialog1->FileName());
        if (!form_->Button2->Enabled()) {
            if (output_ != form_->SaveDialog1->FileName()) {
                Say("the form does not let an output be chosen for " + options_.input +
                    "; without -o it is written to " + form_->SaveDialog1->FileName());
                return false;
            }
            return true;
        }
        windows_.QueueDialog(output_);
        windows_.Click(*form_->Button2);
        output_ = vcl::WithDefaultExtension(output_, form_->SaveDialog1->DefaultExt);
        const StepResult step = form_->lastStep;
        if (!step.Ok()) return Refuse(step);
        if (options_.fourChannel && !form_->Button4->Enabled())
            return Refuse({Outcome::FourChannelNeedsStereo});
        return true;
    }

    bool Refuse(const StepResult& step) {
        Say(Reason(step, options_.input, output_));
        return false;
    }

    void Report(const vcl::ScriptedWindowSystem::Box& box) {
        if (box.error)
            Say(box.text);
        else if (box.flags != vcl::MB_YESNO && !options_.quiet)
            Say(box.caption + ": " + box.text);
    }

    const CliOptions& options_;
    ProgressMeter meter_;
    vcl::ScriptedWindowSystem windows_;
    TForm1* form_ = nullptr;
    std::string output_;
};

}  // namespace

int main(int argc, char** argv) {
    // Numbers typed for the length limit use the user's decimal separator, as in the window.
    std::setlocale(LC_ALL, "");
    std::string error;
    const std::optional<CliOptions> options = ParseCommandLine(argc, argv, error);
    if (!options) {
        Say(error);
        std::fputs("Try 's32conv-cli --help'.\n", stderr);
        return kUsageError;
    }
    if (options->mode == CliOptions::Mode::Help) {
        std::fputs(kUsage, stdout);
        return kDone;
    }
    if (options->mode == CliOptions::Mode::Version) {
        std::puts("s32conv-cli 1.0.0");
        return kDone;
    }
    CliSession session(*options);
    return session.Run();
}
