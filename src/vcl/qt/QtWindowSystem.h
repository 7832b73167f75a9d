// The real window system: shows the forms as Qt widgets and runs Qt's event loop.
//
// Each control becomes one widget at the control's bounds (QtControlWidgets), which the
// ControlMirror keeps in line with it. A local file dropped on a form's window is taken as
// the user's answer to the open dialog of the button that the form marks for dropped files:
// that button is clicked, and its open dialog answers with the file instead of showing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "vcl/Forms.h"
#include "vcl/qt/QtControlMirror.h"

class QApplication;
class QString;
class QWidget;

namespace vcl {

namespace qt {
class FormWindow;
}

class QtWindowSystem : public WindowSystem {
public:
    // Creates the QApplication (unless one exists already). The program passes it no
    // command line: the window program reads none.
    QtWindowSystem();
    ~QtWindowSystem() override;
    QtWindowSystem(const QtWindowSystem&) = delete;
    QtWindowSystem& operator=(const QtWindowSystem&) = delete;

    int ShowMessageBox(const std::string& text, const std::string& caption, int flags) override;
    void ShowErrorBox(const std::string& caption, const std::string& message) override;
    bool ExecuteDialog(TCommonDialog& dialog, std::string& chosen) override;
    // Shows the form and runs the event loop until that form's window closes.
    void Run(TForm& mainForm) override;
    void CloseForm(TForm& form) override;

    // Builds the form's window on first use and shows it, without entering the loop. Throws
    // std::logic_error for a control of a kind it does not know, and shows nothing then.
    QWidget* Show(TForm& form);
    // The form's window and a control's widget; null before the form was shown.
    QWidget* WindowOf(const TForm& form) const;
    QWidget* WidgetOf(const TControl& control) const;
    // Destroys the form's window and detaches its controls. A form that is deleted is
    // released by itself; a form that lives on is shown afresh by the next Show.
    void Release(TForm& form);

protected:
    void FormDeleted(TForm& form) override { Release(form); }

private:
    qt::FormWindow* Realize(TForm& form);
    void WindowClosed(const TForm& form);
    QWidget* DialogParent() const;

    // The button that a file dropped on the form clicks, while the form waits for input
    // (no click is being handled, no box or dialog is open) and the button is enabled;
    // null otherwise.
    TButton* DropButton(const TForm& form) const;
    // Clicks the form's drop button, its open dialog answering with `path`.
    void ClickForDroppedFile(TForm& form, const QString& path);

    int argc_ = 1;
    char* argv_[2];
    std::unique_ptr<QApplication> ownApplication_;
    qt::ControlMirror mirror_;
    std::map<const TForm*, std::unique_ptr<qt::FormWindow>> windows_;
    const TForm* runningForm_ = nullptr;
    // The dropped file's name while its click runs: the next open dialog answers with it.
    std::optional<std::string> droppedFile_;
};

}  // namespace vcl
