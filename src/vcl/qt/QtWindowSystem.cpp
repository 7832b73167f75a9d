#include "vcl/qt/QtWindowSystem.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "vcl/qt/QtControlWidgets.h"
#include "vcl/qt/QtFonts.h"
#include "vcl/qt/QtFormWindow.h"
#include "vcl/qt/QtIcon.h"
#include "vcl/qt/QtTranslations.h"

namespace vcl {

namespace {

char programName[] = "s32conv";

// The focus chain in ascending tab order; controls without a tab order take focus by click
// only. The first control in tab order that takes focus has it when the window opens.
void ChainFocus(const std::vector<std::pair<const TControl*, QWidget*>>& shown) {
    std::vector<std::pair<int, QWidget*>> chain;
    for (const auto& [control, widget] : shown) {
        if (control->TabOrder() >= 0)
            chain.emplace_back(control->TabOrder(), widget);
        else if (widget->focusPolicy() & Qt::TabFocus)
            widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~Qt::TabFocus));
    }
    std::stable_sort(chain.begin(), chain.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1].second, chain[i].second);
    for (const auto& [order, widget] : chain) {
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

}  // namespace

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
    for (const auto& [form, window] : windows_) mirror_.Detach(*form);
    windows_.clear();
    ownApplication_.reset();
}

qt::FormWindow* QtWindowSystem::Realize(TForm& form) {
    if (auto found = windows_.find(&form); found != windows_.end()) return found->second.get();

    qt::FormWindow::Hooks hooks{
        .closed = [this, &form] { WindowClosed(form); },
        .takesFile = [this, &form] { return DropButton(form) != nullptr; },
        // After the drop has been answered, so that the file manager is not kept waiting
        // while the click runs; not at all once the window is gone.
        .fileDropped =
            [this, &form](const QString& path) {
                QTimer::singleShot(0, WindowOf(form),
                                   [this, &form, path] { ClickForDroppedFile(form, path); });
            },
    };
    auto window = std::make_unique<qt::FormWindow>(form.Description(), std::move(hooks));
    std::vector<std::pair<const TControl*, QWidget*>> shown;
    try {
        for (TComponent* component : form.Components()) {
            auto* control = dynamic_cast<TControl*>(component);
            if (control == nullptr) continue;
            QWidget* widget = qt::BuildWidget(*control, window.get());
            mirror_.Attach(*control, widget);
            shown.emplace_back(control, widget);
        }
    } catch (...) {
        mirror_.Detach(form);  // the controls built so far, whose widgets go with the window
        throw;
    }
    ChainFocus(shown);
    window->CatchFileDrags();

    qt::FormWindow* result = window.get();
    windows_.emplace(&form, std::move(window));
    return result;
}

QWidget* QtWindowSystem::Show(TForm& form) {
    qt::FormWindow* window = Realize(form);
    window->show();
    return window;
}

QWidget* QtWindowSystem::WindowOf(const TForm& form) const {
    const auto found = windows_.find(&form);
    return found == windows_.end() ? nullptr : found->second.get();
}

QWidget* QtWindowSystem::WidgetOf(const TControl& control) const {
    return mirror_.WidgetOf(control);
}

void QtWindowSystem::Release(TForm& form) {
    mirror_.Detach(form);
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

TButton* QtWindowSystem::DropButton(const TForm& form) const {
    if (mirror_.ClickRunning() || QApplication::activeModalWidget() != nullptr) return nullptr;
    for (TComponent* component : form.Components()) {
        auto* button = dynamic_cast<TButton*>(component);
        if (button != nullptr && button->ClickOnFileDrop)
            return button->Enabled() ? button : nullptr;
    }
    return nullptr;
}

void QtWindowSystem::ClickForDroppedFile(TForm& form, const QString& path) {
    // Asked again: a click that came in between may be running now.
    TButton* button = DropButton(form);
    if (button == nullptr) return;
    droppedFile_ = QFile::encodeName(path).toStdString();
    mirror_.Click(*button);
    droppedFile_.reset();
}

}  // namespace vcl
