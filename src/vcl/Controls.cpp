#include "vcl/Controls.h"

namespace vcl {

void TControl::Notify(ControlProperty what) {
    if (observer_ != nullptr) observer_->ControlChanged(*this, what);
}

void TControl::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Notify(ControlProperty::Enabled);
}

void TControl::SetCaption(const std::string& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    Notify(ControlProperty::Caption);
}

void TCheckBox::SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    Notify(ControlProperty::Checked);
}

void TComboBox::SetItemIndex(int index) {
    if (index < -1 || index >= static_cast<int>(Items.size())) index = -1;
    if (itemIndex_ == index) return;
    itemIndex_ = index;
    Notify(ControlProperty::ItemIndex);
}

TMemo::TMemo(TComponent* owner, std::string name)
    : TControl(owner, std::move(name), ComponentKind::Memo), Lines(&lines_) {
    lines_.SetListener([this](TStrings::Change change, const std::string& line) {
        if (observer_ == nullptr) return;
        if (change == TStrings::Change::Added)
            observer_->LineAdded(*this, line);
        else
            observer_->ControlChanged(*this, ControlProperty::Lines);
    });
}

void TProgressBar::SetPosition(int position) {
    if (position < Min) position = Min;
    if (position > Max) position = Max;
    if (position_ == position) return;
    position_ = position;
    Notify(ControlProperty::Position);
}

}  // namespace vcl
