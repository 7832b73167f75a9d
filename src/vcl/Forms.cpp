#include "vcl/Forms.h"

#include <stdexcept>

namespace vcl {

namespace {

TApplication theApplication;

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
    case ComponentKind::Button:
        return place(new TButton(&form, d.name));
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

TForm::TForm(TComponent* owner, const FormDescription& description)
    : TComponent(owner, description.name), description_(description) {
    for (const ComponentDescription& d : description_.components)
        CreateComponent(*this, d, description_);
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

void TForm::Close() { Application->Windows().CloseForm(*this); }

WindowSystem& TApplication::Windows() const {
    if (windowSystem_ == nullptr) throw std::logic_error("no window system installed");
    return *windowSystem_;
}

void TApplication::Run() {
    if (mainForm_ != nullptr) Windows().Run(*mainForm_);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    return Windows().ShowMessageBox(text, caption, flags);
}

void TApplication::ShowException(const std::exception& error) {
    Windows().ShowErrorBox(Title, error.what());
}

bool TApplication::Click(TButton& button) {
    if (!button.Enabled() || !button.OnClick) return true;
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
