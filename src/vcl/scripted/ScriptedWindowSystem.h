// A window system without windows: dialog results and message-box answers come from queues
// that a test or the command-line tool fills, and every box shown is recorded. Changes to
// the log and the progress bar are passed on to hooks as they happen.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Forms.h"

namespace vcl {

class ScriptedWindowSystem : public WindowSystem, public ControlObserver {
public:
    struct Box {
        std::string caption;
        std::string text;
        int flags = 0;
        bool error = false;  // an error box for an exception
        int answer = 0;
    };
    struct DialogShown {
        TCommonDialog::Kind kind;
        std::string title;
        std::string startName;  // the name it opened with
    };

    ScriptedWindowSystem() = default;
    // The controls it observes stop reporting to it.
    ~ScriptedWindowSystem() override;

    // The next dialog is accepted with this name; std::nullopt cancels it.
    void QueueDialog(std::optional<std::string> answer) {
        dialogAnswers_.push_back(std::move(answer));
    }
    // The next message box is answered with this IDxxx value.
    void QueueAnswer(int id) { boxAnswers_.push_back(id); }
    // How Yes/No questions are answered once the queue is empty (at first: No, so that
    // nothing is deleted without a Yes).
    void AnswerQuestionsWith(int id) { questionAnswer_ = id; }

    const std::vector<Box>& Boxes() const { return boxes_; }
    const std::vector<DialogShown>& Dialogs() const { return dialogs_; }
    bool Closed() const { return closed_; }

    // Observes the form's controls so that the hooks below see their changes.
    void Attach(TForm& form);
    std::function<void(const std::string&)> OnLogLine;
    std::function<void(int)> OnProgress;
    std::function<void(const Box&)> OnBox;

    // Clicks a button as a user would: only when enabled; an exception that its handler
    // lets out is shown as an error box. False when the button was disabled or it threw.
    bool Click(TButton& button);

    int ShowMessageBox(const std::string& text, const std::string& caption, int flags) override;
    void ShowErrorBox(const std::string& caption, const std::string& message) override;
    bool ExecuteDialog(TCommonDialog& dialog, std::string& chosen) override;
    void Run(TForm& mainForm) override;
    void CloseForm(TForm& form) override;

    void ControlChanged(TControl& control, ControlProperty what) override;
    void LineAdded(TControl& memo, const std::string& line) override;

private:
    void Record(Box box);

    std::deque<std::optional<std::string>> dialogAnswers_;
    std::deque<int> boxAnswers_;
    int questionAnswer_ = 7;  // IDNO
    std::vector<Box> boxes_;
    std::vector<DialogShown> dialogs_;
    bool closed_ = false;
};

}  // namespace vcl
