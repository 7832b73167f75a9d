#include "vcl/Forms.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vcl {

namespace {

TApplication theApplication;

// What TApplication routes by, per thread: the window system the thread set, and the form
// whose handler runs on it (the innermost, when a handler clicks another form's button).
thread_local WindowSystem* threadWindows = nullptr;
thread_local const TForm* handlingForm = nullptr;

// The window system that the application's calls on this thread reach now; null for none.
WindowSystem* CurrentWindows() {
    if (handlingForm != nullptr) return &handlingForm->Windows();
    return threadWindows;
}

// Makes `form` the handling form of this thread for the guard's life.
class HandlingForm {
public:
    explicit HandlingForm(const TForm* form) : before_(handlingForm) {
        if (form != nullptr) handlingForm = form;
    }
    ~HandlingForm() { handlingForm = before_; }
    HandlingForm(const HandlingForm&) = delete;
    HandlingForm& operator=(const HandlingForm&) = delete;

private:
    const TForm* before_;
};

TComponent* CreateComponent(TForm& form, const ComponentDescription& d,
                            const FormDescription& formDescription) {
    auto place = [&](TControl* c) {
        c->SetCaption(d.caption);
        c->SetBounds({d.left, d.top, d.width, d.height});
        c->SetEnabled(d.enabled);
        c->SetTabOrder(d.tabOrder);
        c->SetFont({formDescription.fontName,
                    d.fontHeight != 0 ? d.fontHeight : formDescription.fontHeight});
        return c;
    };
    auto dialog = [&](TCommonDialog* c) {
        c->Title = d.caption;
        c->Filter = d.filter;
        c->DefaultExt = d.defaultExt;
        return c;
    };
    switch (d.kind) {
    case ComponentKind::Button: {
        auto* button = new TButton(&form, d.name);
        button->ClickOnFileDrop = d.clickOnFileDrop;
        return place(button);
    }
    case ComponentKind::CheckBox:
        return place(new TCheckBox(&form, d.name));
    case ComponentKind::Edit:
        return place(new TEdit(&form, d.name));
    case ComponentKind::Label:
        return place(new TLabel(&form, d.name));
    case ComponentKind::ProgressBar:
        return place(new TProgressBar(&form, d.name));
    case ComponentKind::ComboBox: {
        auto* combo = new TComboBox(&form, d.name);
        combo->Items = d.items;
        return place(combo);
    }
    case ComponentKind::Memo: {
        auto* memo = new TMemo(&form, d.name);
        memo->Lines->Assign(d.items);
        return place(memo);
    }
    case ComponentKind::OpenDialog:
        return dialog(new TOpenDialog(&form, d.name));
    case ComponentKind::SaveDialog:
        return dialog(new TSaveDialog(&form, d.name));
    }
    throw std::logic_error("unknown component kind");
}

}  // namespace

TApplication* Application = &theApplication;

WindowSystem::~WindowSystem() {
    for (TForm* form : forms_) form->windows_ = nullptr;
}

TForm::TForm(TComponent* owner, const FormDescription& description)
    : TComponent(owner, description.name), description_(description) {
    for (const ComponentDescription& d : description_.components)
        CreateComponent(*this, d, description_);
    windows_ = CurrentWindows();
    if (windows_ != nullptr) windows_->forms_.push_back(this);
}

TForm::~TForm() {
    if (windows_ == nullptr) return;
    windows_->FormDeleted(*this);
    auto& forms = windows_->forms_;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

WindowSystem& TForm::Windows() const {
    if (windows_ == nullptr) throw std::logic_error("form " + Name() + " has no window system");
    return *windows_;
}

TForm* FormOf(const TComponent& component) {
    for (const TComponent* c = &component; c != nullptr; c = c->Owner())
        if (auto* form = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(form);
    return nullptr;
}

void TForm::BindEvents(const std::map<std::string, TNotifyEvent>& handlers) {
    for (const ComponentDescription& d : description_.components) {
        if (d.onClick.empty()) continue;
        auto* button = Find<TButton>(d.name);
        auto handler = handlers.find(d.onClick);
        if (button == nullptr || handler == handlers.end())
            throw std::logic_error("no handler " + d.onClick + " for " + d.name);
        button->OnClick = handler->second;
    }
}

void TForm::Close() { Windows().CloseForm(*this); }

WindowSystem* TApplication::SetWindowSystem(WindowSystem* windowSystem) {
    return std::exchange(threadWindows, windowSystem);
}

WindowSystem& TApplication::Windows() const {
    WindowSystem* windows = CurrentWindows();
    if (windows == nullptr) throw std::logic_error("no window system on this thread");
    return *windows;
}

void TApplication::Run() {
    WindowSystem& windows = Windows();
    if (!windows.Forms().empty()) windows.Run(*windows.Forms().front());
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    return Windows().ShowMessageBox(text, caption, flags);
}

void TApplication::ShowException(const std::exception& error) {
    Windows().ShowErrorBox(Title, error.what());
}

bool TApplication::Click(TButton& button) {
    if (!button.Enabled() || !button.OnClick) return true;
    const HandlingForm handling(FormOf(button));
    try {
        button.OnClick(&button);
        return true;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        Windows().ShowErrorBox(Title, "Unknown exception");
    }
    return false;
}

}  // namespace vcl
