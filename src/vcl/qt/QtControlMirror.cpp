#include "vcl/qt/QtControlMirror.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <exception>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/qt/QtControlWidgets.h"

namespace vcl::qt {

namespace {

// Sets a flag for the lifetime of the guard and restores what it was.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = before_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
    bool before_;
};

std::vector<std::string> SplitLines(const QString& text) {
    std::vector<std::string> lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

}  // namespace

ControlMirror::~ControlMirror() {
    for (auto& [control, widget] : widgets_) control->SetObserver(nullptr);
}

void ControlMirror::Attach(TControl& control, QWidget* widget) {
    widgets_[&control] = widget;
    control.SetObserver(this);
    ConnectInput(control, widget);
}

void ControlMirror::Detach(const TForm& form) {
    for (auto it = widgets_.begin(); it != widgets_.end();) {
        if (it->first->Owner() == &form) {
            it->first->SetObserver(nullptr);
            it = widgets_.erase(it);
        } else {
            ++it;
        }
    }
}

QWidget* ControlMirror::WidgetOf(const TControl& control) const {
    const auto found = widgets_.find(const_cast<TControl*>(&control));
    return found == widgets_.end() ? nullptr : found->second;
}

void ControlMirror::Click(TButton& button) {
    ++clicksRunning_;
    try {
        Application->Click(button);
    } catch (const std::exception& error) {
        qWarning("click on %s: %s", button.Name().c_str(), error.what());
    } catch (...) {
        qWarning("click on %s: unknown exception", button.Name().c_str());
    }
    --clicksRunning_;
}

// What the user does on a widget, written back into its control. A change that the
// program's own update of the widget causes is not written back (syncing_).
void ControlMirror::ConnectInput(TControl& control, QWidget* widget) {
    // Runs `write` as the one side of a bringing in line.
    auto guarded = [this](auto write) {
        return [this, write](auto&&... value) {
            if (syncing_) return;
            FlagGuard guard(syncing_);
            write(value...);
        };
    };
    if (auto* push = qobject_cast<QPushButton*>(widget)) {
        auto* button = static_cast<TButton*>(&control);
        QObject::connect(push, &QPushButton::clicked, [this, button] { Click(*button); });
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        auto* check = static_cast<TCheckBox*>(&control);
        QObject::connect(box, &QCheckBox::toggled,
                         guarded([check](bool on) { check->SetChecked(on); }));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        auto* choice = static_cast<TComboBox*>(&control);
        QObject::connect(combo, &QComboBox::currentIndexChanged,
                         guarded([choice](int index) { choice->SetItemIndex(index); }));
        QObject::connect(combo, &QComboBox::editTextChanged, guarded([choice](const QString& text) {
                             choice->SetText(text.toStdString());
                         }));
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        QObject::connect(line, &QLineEdit::textEdited, guarded([&control](const QString& text) {
                             control.SetText(text.toStdString());
                         }));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        auto* memo = static_cast<TMemo*>(&control);
        QObject::connect(text, &QPlainTextEdit::textChanged, [this, memo] {
            if (!syncing_) WriteBackMemo(*memo);
        });
    }
}

void ControlMirror::WriteBackMemo(TMemo& memo) {
    auto* text = qobject_cast<QPlainTextEdit*>(WidgetOf(memo));
    if (text == nullptr) return;
    FlagGuard guard(syncing_);
    memo.Lines->Assign(SplitLines(text->toPlainText()));
}

void ControlMirror::ControlChanged(TControl& control, ControlProperty what) {
    if (syncing_) return;
    QWidget* widget = WidgetOf(control);
    if (widget == nullptr) return;
    FlagGuard guard(syncing_);

    switch (what) {
    case ControlProperty::Enabled:
        widget->setEnabled(control.Enabled());
        break;
    case ControlProperty::Caption:
        ShowCaption(widget, control);
        break;
    case ControlProperty::Checked:
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            box->setChecked(static_cast<TCheckBox&>(control).Checked());
        break;
    case ControlProperty::ItemIndex:
        if (auto* box = qobject_cast<QComboBox*>(widget)) {
            box->setCurrentIndex(static_cast<TComboBox&>(control).ItemIndex());
            // Choosing an item shows its text (and no item, no text): the control's text
            // follows what the box now shows.
            control.SetText(box->currentText().toStdString());
        }
        break;
    case ControlProperty::Position:
        if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
            bar->setValue(static_cast<TProgressBar&>(control).Position());
            // Conversions run inside a click handler without returning to the event loop:
            // paint now rather than when the loop would.
            bar->repaint();
        }
        break;
    case ControlProperty::Lines:
        if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
            text->setPlainText(JoinLines(*static_cast<TMemo&>(control).Lines));
            text->repaint();
        }
        break;
    }
}

void ControlMirror::LineAdded(TControl& memo, const std::string& line) {
    if (syncing_) return;
    auto* text = qobject_cast<QPlainTextEdit*>(WidgetOf(memo));
    if (text == nullptr) return;
    FlagGuard guard(syncing_);

    // Appends one block, or fills the single empty block when the memo had no line before:
    // the widget keeps one block per line without re-setting its text.
    QTextCursor cursor(text->document());
    cursor.movePosition(QTextCursor::End);
    if (static_cast<TMemo&>(memo).Lines->Count() > 1) cursor.insertBlock();
    cursor.insertText(ToQString(line));
    // The caret follows the added line, so the log scrolls to it.
    text->moveCursor(QTextCursor::End);
    text->ensureCursorVisible();
    text->repaint();
}

}  // namespace vcl::qt
