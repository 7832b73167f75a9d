// The controls of a form. Each holds its own state and tells its observer (the window
// system that shows it) when that state changes; user input comes back through the same
// setters, so the controls are always the one true state.
#pragma once

#include <string>
#include <vector>

#include "vcl/Classes.h"

namespace vcl {

class TControl;

// What changed on a control.
enum class ControlProperty { Enabled, Caption, Checked, ItemIndex, Position, Lines, FileName };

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
    TControl(TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}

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

protected:
    void Notify(ControlProperty what);
    ControlObserver* observer_ = nullptr;

private:
    bool enabled_ = true;
    std::string caption_;
    TBounds bounds_;
    TFont font_;
    int tabOrder_ = -1;
};

class TButton : public TControl {
public:
    using TControl::TControl;
    TNotifyEvent OnClick;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
};

class TEdit : public TControl {
public:
    using TControl::TControl;
};

class TCheckBox : public TControl {
public:
    using TControl::TControl;
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

private:
    bool checked_ = false;
};

class TComboBox : public TControl {
public:
    using TControl::TControl;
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
    using TControl::TControl;
    int Min = 0, Max = 100;
    int Position() const { return position_; }
    void SetPosition(int position);

private:
    int position_ = 0;
};

}  // namespace vcl
