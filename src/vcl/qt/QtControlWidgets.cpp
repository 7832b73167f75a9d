#include "vcl/qt/QtControlWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <stdexcept>

#include "vcl/qt/QtFonts.h"

namespace vcl::qt {

namespace {

// The substitute faces run wider than the faces the layout was drawn with. A button whose
// caption would not fit gets its font condensed just enough (same face, same height).
void FitButtonText(QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const int available =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width() - 2;
    QFont fitted = button->font();
    fitted.setStretch(QFont::AnyStretch);
    for (int stretch = 98;
         stretch >= 70 && QFontMetrics(fitted).horizontalAdvance(button->text()) > available;
         stretch -= 2)
        fitted.setStretch(stretch);
    button->setFont(fitted);
}

// A label sizes itself to its text, from its designed top left and never below its designed
// size, so that no caption is cut off.
void FitLabel(QLabel* label, const TBounds& bounds) {
    const QSize hint = label->sizeHint();
    label->setGeometry(bounds.Left, bounds.Top, std::max(bounds.Width, hint.width()),
                       std::max(bounds.Height, hint.height()));
}

QWidget* NewButton(const TControl& control, QWidget* parent) {
    auto* push = new QPushButton(ToQString(control.Caption()), parent);
    push->setAutoDefault(false);
    return push;
}

QWidget* NewCheckBox(const TCheckBox& check, QWidget* parent) {
    auto* box = new QCheckBox(ToQString(check.Caption()), parent);
    box->setChecked(check.Checked());
    return box;
}

// The platform's default combo box: a drop-down list with an editable text field, whose
// text may name no item.
QWidget* NewComboBox(const TComboBox& combo, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& item : combo.Items) box->addItem(ToQString(item));
    box->setCurrentIndex(combo.ItemIndex());
    box->setEditText(ToQString(combo.Caption()));
    return box;
}

QWidget* NewLabel(const TControl& control, QWidget* parent) {
    auto* label = new QLabel(ToQString(control.Caption()), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* NewMemo(const TMemo& memo, QWidget* parent) {
    auto* text = new QPlainTextEdit(parent);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab and Shift+Tab move the focus on, as the form platform's memo does: the log
    // stands first in the tab order, and a keyboard user must be able to leave it.
    text->setTabChangesFocus(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setPlainText(JoinLines(*memo.Lines));
    return text;
}

QWidget* NewProgressBar(const TProgressBar& progress, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(progress.Min, progress.Max);
    bar->setValue(progress.Position());
    bar->setTextVisible(false);
    return bar;
}

// The widget of the control's kind, with the state that belongs to that kind only; null
// for a kind that has no widget or is unknown here.
QWidget* NewWidgetOfKind(const TControl& control, QWidget* parent) {
    switch (control.Kind()) {
    case ComponentKind::Button:
        return NewButton(control, parent);
    case ComponentKind::CheckBox:
        return NewCheckBox(static_cast<const TCheckBox&>(control), parent);
    case ComponentKind::ComboBox:
        return NewComboBox(static_cast<const TComboBox&>(control), parent);
    case ComponentKind::Edit:
        return new QLineEdit(ToQString(control.Caption()), parent);
    case ComponentKind::Label:
        return NewLabel(control, parent);
    case ComponentKind::Memo:
        return NewMemo(static_cast<const TMemo&>(control), parent);
    case ComponentKind::ProgressBar:
        return NewProgressBar(static_cast<const TProgressBar&>(control), parent);
    case ComponentKind::OpenDialog:
    case ComponentKind::SaveDialog:
        break;  // a dialog is no control: it has no place in the window
    }
    return nullptr;
}

}  // namespace

QWidget* BuildWidget(const TControl& control, QWidget* parent) {
    QWidget* widget = NewWidgetOfKind(control, parent);
    if (widget == nullptr)
        throw std::logic_error("the Qt window system cannot show " + control.Name() +
                               ": control kind " +
                               std::to_string(static_cast<int>(control.Kind())) + " is unknown");

    const TBounds& bounds = control.Bounds();
    widget->setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    widget->setFont(ToQFont(control.Font()));
    widget->setEnabled(control.Enabled());
    if (auto* push = qobject_cast<QPushButton*>(widget)) FitButtonText(push);
    if (auto* label = qobject_cast<QLabel*>(widget)) FitLabel(label, bounds);
    return widget;
}

void ShowCaption(QWidget* widget, const TControl& control) {
    const QString text = ToQString(control.Caption());
    if (auto* push = qobject_cast<QPushButton*>(widget)) {
        push->setText(text);
        FitButtonText(push);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
        FitLabel(label, control.Bounds());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->text() != text) edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->currentText() != text) combo->setEditText(text);
    }
}

QString JoinLines(const TStrings& lines) {
    QStringList joined;
    joined.reserve(lines.Count());
    for (const std::string& line : lines.Lines()) joined << ToQString(line);
    return joined.join(QLatin1Char('\n'));
}

}  // namespace vcl::qt
