#include "vcl/scripted/ScriptedWindowSystem.h"

#include "vcl/Windows.h"

namespace vcl {

ScriptedWindowSystem::~ScriptedWindowSystem() {
    for (TForm* form : Forms())
        for (TComponent* component : form->Components())
            if (auto* control = dynamic_cast<TControl*>(component);
                control != nullptr && control->Observer() == this)
                control->SetObserver(nullptr);
}

void ScriptedWindowSystem::Attach(TForm& form) {
    for (TComponent* component : form.Components())
        if (auto* control = dynamic_cast<TControl*>(component)) control->SetObserver(this);
}

bool ScriptedWindowSystem::Click(TButton& button) {
    if (!button.Enabled()) return false;
    return Application->Click(button);
}

int ScriptedWindowSystem::ShowMessageBox(const std::string& text, const std::string& caption,
                                         int flags) {
    int answer = flags == MB_YESNO ? questionAnswer_ : IDOK;
    if (!boxAnswers_.empty()) {
        answer = boxAnswers_.front();
        boxAnswers_.pop_front();
    }
    Record({caption, text, flags, false, answer});
    return answer;
}

void ScriptedWindowSystem::ShowErrorBox(const std::string& caption, const std::string& message) {
    Record({caption, message, MB_OK, true, IDOK});
}

void ScriptedWindowSystem::Record(Box box) {
    boxes_.push_back(std::move(box));
    if (OnBox) OnBox(boxes_.back());
}

bool ScriptedWindowSystem::ExecuteDialog(TCommonDialog& dialog, std::string& chosen) {
    dialogs_.push_back({dialog.DialogKind(), dialog.Title, dialog.FileName()});
    if (dialogAnswers_.empty()) return false;
    std::optional<std::string> answer = std::move(dialogAnswers_.front());
    dialogAnswers_.pop_front();
    if (!answer) return false;
    chosen = *answer;
    return true;
}

void ScriptedWindowSystem::Run(TForm& /*mainForm*/) {}

void ScriptedWindowSystem::CloseForm(TForm& /*form*/) { closed_ = true; }

void ScriptedWindowSystem::ControlChanged(TControl& control, ControlProperty what) {
    if (what == ControlProperty::Position && OnProgress)
        if (auto* bar = dynamic_cast<TProgressBar*>(&control)) OnProgress(bar->Position());
}

void ScriptedWindowSystem::LineAdded(TControl& /*memo*/, const std::string& line) {
    if (OnLogLine) OnLogLine(line);
}

}  // namespace vcl
