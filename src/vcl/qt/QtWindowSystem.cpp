#include "vcl/qt/QtWindowSystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vcl/Windows.h"
#include "vcl/qt/QtFonts.h"
#include "vcl/qt/QtIcon.h"
#include "vcl/qt/QtTranslations.h"

namespace vcl {

namespace {

char programName[] = "s32conv";

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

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

// A memo's lines as the text of a plain-text widget: one block per line. No lines and one
// empty line both come out as the empty text, which the widget shows as one empty line.
QString JoinLines(const TStrings& lines) {
    QStringList joined;
    joined.reserve(lines.Count());
    for (const std::string& line : lines.Lines()) joined << ToQString(line);
    return joined.join(QLatin1Char('\n'));
}

std::vector<std::string> SplitLines(const QString& text) {
    std::vector<std::string> lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

// "description|pattern|description|pattern" as Qt name filters, "description (pattern)";
// several patterns of one entry are separated by ';' there and by blanks here.
QStringList NameFilters(const std::string& filter) {
    const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters;
}

// Runs a button's handler. Application->Click already turns the handler's exceptions into
// the error box; this only makes sure that nothing at all reaches Qt's event loop.
void ClickButton(TButton& button) {
    try {
        Application->Click(button);
    } catch (const std::exception& error) {
        qWarning("click on %s: %s", button.Name().c_str(), error.what());
    } catch (...) {
        qWarning("click on %s: unknown exception", button.Name().c_str());
    }
}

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

void SetWidgetText(QWidget* widget, const TControl& control) {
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

}  // namespace

// A form's top-level window. Its description gives the outer frame; the client area is
// sized so that the frame a window manager adds comes out at that size.
class QtWindowSystem::FormWindow : public QWidget {
public:
    FormWindow(const FormDescription& description, std::function<void()> closed)
        : outer_(description.left, description.top, description.width, description.height),
          closed_(std::move(closed)) {
        setWindowTitle(ToQString(description.caption));
        setWindowIcon(qt::ProgramIcon());
        setFont(qt::ToQFont({description.fontName, description.fontHeight}));
        // Until a frame is known the client takes the whole outer size, which is also the
        // final size where there is no window manager.
        resize(outer_.size());
        move(outer_.topLeft());
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            FitFrame();
            break;
        default:
            break;
        }
        return handled;
    }

    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted() && closed_) closed_();
    }

private:
    // Once the window manager has framed the window, shrinks the client by the frame so
    // that the outer size is the described one. Done once: later the user sizes it.
    void FitFrame() {
        if (frameFitted_ || !isVisible()) return;
        const QRect frame = frameGeometry();
        const QRect client = geometry();
        const int extraWidth = frame.width() - client.width();
        const int extraHeight = frame.height() - client.height();
        if (extraWidth <= 0 && extraHeight <= 0) return;
        frameFitted_ = true;
        resize(std::max(1, outer_.width() - extraWidth),
               std::max(1, outer_.height() - extraHeight));
    }

    QRect outer_;
    std::function<void()> closed_;
    bool frameFitted_ = false;
};

QtWindowSystem::QtWindowSystem() : argv_{programName, nullptr} {
    if (QApplication::instance() == nullptr)
        ownApplication_ = std::make_unique<QApplication>(argc_, argv_);
    // The main form's window ends the loop itself when it closes (see WindowClosed); the
    // boxes shown before it must not.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(qt::ProgramIcon());
    qt::RegisterFontSubstitutions();
    qt::InstallQtTranslations();
}

QtWindowSystem::~QtWindowSystem() {
    for (auto& [control, widget] : widgets_) control->SetObserver(nullptr);
    widgets_.clear();
    windows_.clear();
    ownApplication_.reset();
}

QtWindowSystem::FormWindow* QtWindowSystem::Realize(TForm& form) {
    if (auto found = windows_.find(&form); found != windows_.end()) return found->second.get();

    auto window =
        std::make_unique<FormWindow>(form.Description(), [this, &form] { WindowClosed(form); });
    try {
        for (TComponent* component : form.Components())
            if (auto* control = dynamic_cast<TControl*>(component)) BuildControl(*window, *control);
    } catch (...) {
        Release(form);  // the controls built so far, whose widgets go with the window
        throw;
    }

    // The focus chain in ascending tab order; controls without a tab order take focus by
    // click only.
    std::vector<std::pair<int, QWidget*>> chain;
    for (TComponent* component : form.Components()) {
        auto* control = dynamic_cast<TControl*>(component);
        QWidget* widget = control == nullptr ? nullptr : WidgetOf(*control);
        if (widget == nullptr) continue;
        if (control->TabOrder() >= 0)
            chain.emplace_back(control->TabOrder(), widget);
        else if (widget->focusPolicy() & Qt::TabFocus)
            widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~Qt::TabFocus));
    }
    std::stable_sort(chain.begin(), chain.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1].second, chain[i].second);
    // The first control in tab order that takes focus has it when the window opens.
    for (const auto& [order, widget] : chain) {
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }

    FormWindow* result = window.get();
    windows_.emplace(&form, std::move(window));
    return result;
}

void QtWindowSystem::BuildControl(FormWindow& window, TControl& control) {
    const QString caption = ToQString(control.Caption());
    QWidget* widget = nullptr;

    switch (control.Kind()) {
    case ComponentKind::Button: {
        auto* button = static_cast<TButton*>(&control);
        auto* push = new QPushButton(caption, &window);
        push->setAutoDefault(false);
        QObject::connect(push, &QPushButton::clicked, [button] { ClickButton(*button); });
        widget = push;
        break;
    }
    case ComponentKind::CheckBox: {
        auto* check = static_cast<TCheckBox*>(&control);
        auto* box = new QCheckBox(caption, &window);
        box->setChecked(check->Checked());
        QObject::connect(box, &QCheckBox::toggled, [this, check](bool on) {
            if (syncing_) return;
            FlagGuard guard(syncing_);
            check->SetChecked(on);
        });
        widget = box;
        break;
    }
    case ComponentKind::ComboBox: {
        auto* combo = static_cast<TComboBox*>(&control);
        auto* box = new QComboBox(&window);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        for (const std::string& item : combo->Items) box->addItem(ToQString(item));
        box->setCurrentIndex(combo->ItemIndex());
        box->setEditText(caption);
        QObject::connect(box, &QComboBox::currentIndexChanged, [this, combo](int index) {
            if (syncing_) return;
            FlagGuard guard(syncing_);
            combo->SetItemIndex(index);
        });
        QObject::connect(box, &QComboBox::editTextChanged, [this, combo](const QString& text) {
            if (syncing_) return;
            FlagGuard guard(syncing_);
            combo->SetText(text.toStdString());
        });
        widget = box;
        break;
    }
    case ComponentKind::Edit: {
        auto* edit = static_cast<TEdit*>(&control);
        auto* line = new QLineEdit(caption, &window);
        QObject::connect(line, &QLineEdit::textEdited, [this, edit](const QString& text) {
            if (syncing_) return;
            FlagGuard guard(syncing_);
            edit->SetText(text.toStdString());
        });
        widget = line;
        break;
    }
    case ComponentKind::Label: {
        auto* label = new QLabel(caption, &window);
        label->setTextFormat(Qt::PlainText);
        widget = label;
        break;
    }
    case ComponentKind::Memo: {
        auto* memo = static_cast<TMemo*>(&control);
        auto* text = new QPlainTextEdit(&window);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Tab and Shift+Tab move the focus on, as the form platform's memo does: the log
        // stands first in the tab order, and a keyboard user must be able to leave it.
        text->setTabChangesFocus(true);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        text->setPlainText(JoinLines(*memo->Lines));
        QObject::connect(text, &QPlainTextEdit::textChanged, [this, memo] {
            if (!syncing_) WriteBackMemo(*memo);
        });
        widget = text;
        break;
    }
    case ComponentKind::ProgressBar: {
        auto* progress = static_cast<TProgressBar*>(&control);
        auto* bar = new QProgressBar(&window);
        bar->setRange(progress->Min, progress->Max);
        bar->setValue(progress->Position());
        bar->setTextVisible(false);
        widget = bar;
        break;
    }
    case ComponentKind::OpenDialog:
    case ComponentKind::SaveDialog:
        break;  // a dialog is no control: it has no place in the window
    }
    // A kind added to the form layer but not here is a fault of this program, not of the
    // user: it must not be left out of the window silently.
    if (widget == nullptr)
        throw std::logic_error("the Qt window system cannot show " + control.Name() +
                               ": control kind " +
                               std::to_string(static_cast<int>(control.Kind())) + " is unknown");

    const TBounds& bounds = control.Bounds();
    widget->setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    widget->setFont(qt::ToQFont(control.Font()));
    widget->setEnabled(control.Enabled());
    if (auto* push = qobject_cast<QPushButton*>(widget)) FitButtonText(push);
    if (auto* label = qobject_cast<QLabel*>(widget)) FitLabel(label, bounds);
    widgets_[&control] = widget;
    control.SetObserver(this);
}

void QtWindowSystem::WriteBackMemo(TMemo& memo) {
    auto* text = qobject_cast<QPlainTextEdit*>(WidgetOf(memo));
    if (text == nullptr) return;
    FlagGuard guard(syncing_);
    memo.Lines->Assign(SplitLines(text->toPlainText()));
}

QWidget* QtWindowSystem::Show(TForm& form) {
    FormWindow* window = Realize(form);
    window->show();
    return window;
}

QWidget* QtWindowSystem::WindowOf(const TForm& form) const {
    const auto found = windows_.find(&form);
    return found == windows_.end() ? nullptr : found->second.get();
}

QWidget* QtWindowSystem::WidgetOf(const TControl& control) const {
    const auto found = widgets_.find(const_cast<TControl*>(&control));
    return found == widgets_.end() ? nullptr : found->second;
}

void QtWindowSystem::Release(TForm& form) {
    for (auto it = widgets_.begin(); it != widgets_.end();) {
        if (it->first->Owner() == &form) {
            it->first->SetObserver(nullptr);
            it = widgets_.erase(it);
        } else {
            ++it;
        }
    }
    if (runningForm_ == &form) runningForm_ = nullptr;
    windows_.erase(&form);
}

void QtWindowSystem::Run(TForm& mainForm) {
    QWidget* window = Show(mainForm);
    const TForm* outer = std::exchange(runningForm_, &mainForm);
    if (window->isVisible()) QApplication::exec();
    // The form whose loop this one ran inside may have been deleted meanwhile.
    const bool outerLives = std::find(Forms().begin(), Forms().end(), outer) != Forms().end();
    runningForm_ = outerLives ? outer : nullptr;
}

void QtWindowSystem::CloseForm(TForm& form) {
    if (QWidget* window = WindowOf(form)) window->close();
}

void QtWindowSystem::WindowClosed(const TForm& form) {
    if (&form == runningForm_) QApplication::exit(0);
}

QWidget* QtWindowSystem::DialogParent() const {
    if (runningForm_ != nullptr) {
        QWidget* window = WindowOf(*runningForm_);
        if (window != nullptr && window->isVisible()) return window;
    }
    for (const auto& [form, window] : windows_)
        if (window->isVisible()) return window.get();
    return nullptr;
}

int QtWindowSystem::ShowMessageBox(const std::string& text, const std::string& caption, int flags) {
    QMessageBox box(DialogParent());
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(ToQString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(text));
    box.setFont(qt::ToQFont({qt::kDefaultFace, qt::kDefaultPixelSize}));
    if (flags == MB_YESNO) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return IDOK;
}

void QtWindowSystem::ShowErrorBox(const std::string& caption, const std::string& message) {
    QMessageBox box(DialogParent());
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(ToQString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(message));
    box.setFont(qt::ToQFont({qt::kDefaultFace, qt::kDefaultPixelSize}));
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

bool QtWindowSystem::ExecuteDialog(TCommonDialog& dialog, std::string& chosen) {
    QFileDialog fileDialog(DialogParent());
    fileDialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.DialogKind() == TCommonDialog::Kind::Open) {
        fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A name that does not exist is accepted too: the form checks it itself.
        fileDialog.setFileMode(QFileDialog::AnyFile);
    } else {
        fileDialog.setAcceptMode(QFileDialog::AcceptSave);
        // The form asks about an existing file itself.
        fileDialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    // After the accept mode, which resets the title to its default when none was set.
    if (!dialog.Title.empty()) fileDialog.setWindowTitle(ToQString(dialog.Title));
    const QStringList filters = NameFilters(dialog.Filter);
    if (!filters.isEmpty()) fileDialog.setNameFilters(filters);
    if (!dialog.FileName().empty())
        fileDialog.selectFile(QFile::decodeName(dialog.FileName().c_str()));

    if (fileDialog.exec() != QDialog::Accepted) return false;
    const QStringList files = fileDialog.selectedFiles();
    if (files.isEmpty()) return false;
    chosen = QFile::encodeName(files.first()).toStdString();
    return true;
}

void QtWindowSystem::ControlChanged(TControl& control, ControlProperty what) {
    if (syncing_) return;
    QWidget* widget = WidgetOf(control);
    if (widget == nullptr) return;
    FlagGuard guard(syncing_);

    switch (what) {
    case ControlProperty::Enabled:
        widget->setEnabled(control.Enabled());
        break;
    case ControlProperty::Caption:
        SetWidgetText(widget, control);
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

void QtWindowSystem::LineAdded(TControl& memo, const std::string& line) {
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

}  // namespace vcl
