// The controls of a form. Each holds its own state and tells its observer (the window
// system that shows it) when that state changes; user input comes back through the same
// setters, so the controls are always the one true state.
#pragma once

#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/ComponentKind.h"

namespace vcl {

class TControl;

// What changed on a control.
enum class ControlProperty { Enabled, Caption, Checked, ItemIndex, Position, Lines };

class ControlObserver {
public:
    virtual ~ControlObserver() = default;
    virtual void ControlChanged(TControl& control, ControlProperty what) = 0;
    // A line appended to a memo; called after the line is in the memo's Lines.
    virtual void LineAdded(TControl& memo, const std::string& line) = 0;
};

struct TFont {
    std::string Name;
    int Height = 0;  // in pixels, as the designer's negative font height without its sign
};

struct TBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

class TControl : public TComponent {
public:
    // Which class of control this is: a window system shows it by this alone.
    ComponentKind Kind() const { return kind_; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // The caption of a button, check box or label; the text of an edit or combo box.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    const std::string& Text() const { return caption_; }
    void SetText(const std::string& text) { SetCaption(text); }

    const TBounds& Bounds() const { return bounds_; }
    void SetBounds(const TBounds& bounds) { bounds_ = bounds; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font) { font_ = font; }
    int TabOrder() const { return tabOrder_; }  // -1: not a tab stop
    void SetTabOrder(int order) { tabOrder_ = order; }

    void SetObserver(ControlObserver* observer) { observer_ = observer; }
    ControlObserver* Observer() const { return observer_; }

protected:
    // Each control class names its own kind.
    TControl(TComponent* owner, std::string name, ComponentKind kind)
        : TComponent(owner, std::move(name)), kind_(kind) {}

    void Notify(ControlProperty what);
    ControlObserver* observer_ = nullptr;

private:
    ComponentKind kind_;
    bool enabled_ = true;
    std::string caption_;
    TBounds bounds_;
    TFont font_;
    int tabOrder_ = -1;
};

class TButton : public TControl {
public:
    TButton(TComponent* owner, std::string name)
        : TControl(owner, std::move(name), ComponentKind::Button) {}
    TNotifyEvent OnClick;
    // Clicked for a file dropped on the window, its open dialog answering with that file.
    bool ClickOnFileDrop = false;
};

class TLabel : public TControl {
public:
    TLabel(TComponent* owner, std::string name)
        : TControl(owner, std::move(name), ComponentKind::Label) {}
};

class TEdit : public TControl {
public:
    TEdit(TComponent* owner, std::string name)
        : TControl(owner, std::move(name), ComponentKind::Edit) {}
};

class TCheckBox : public TControl {
public:
    TCheckBox(TComponent* owner, std::string name)
        : TControl(owner, std::move(name), ComponentKind::CheckBox) {}
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

private:
    bool checked_ = false;
};

class TComboBox : public TControl {
public:
    TComboBox(TComponent* owner, std::string name)
        : TControl(owner, std::move(name), ComponentKind::ComboBox) {}
    std::vector<std::string> Items;
    int ItemIndex() const { return itemIndex_; }  // -1: no item selected
    void SetItemIndex(int index);

private:
    int itemIndex_ = -1;
};

class TMemo : public TControl {
public:
    explicit TMemo(TComponent* owner, std::string name);
    // Always non-null; owned by the memo.
    TStrings* const Lines;

private:
    TStrings lines_;
};

class TProgressBar : public TControl {
public:
    TProgressBar(TComponent* owner, std::string name)
        : TControl(owner, std::move(name), ComponentKind::ProgressBar) {}
    int Min = 0, Max = 100;
    int Position() const { return position_; }
    void SetPosition(int position);

private:
    int position_ = 0;
};

}  // namespace vcl
