// The real window system: shows the forms as Qt widgets and runs Qt's event loop.
//
// Each control becomes one widget at the control's bounds. The controls stay the one true
// state: program changes reach the widgets through the ControlObserver calls, user input
// goes back through the controls' setters, and a button click runs its handler through
// Application->Click so that no exception crosses Qt's event loop.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "vcl/Forms.h"

class QApplication;
class QWidget;

namespace vcl {

class QtWindowSystem : public WindowSystem, public ControlObserver {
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

    void ControlChanged(TControl& control, ControlProperty what) override;
    void LineAdded(TControl& memo, const std::string& line) override;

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
    class FormWindow;

    FormWindow* Realize(TForm& form);
    void BuildControl(FormWindow& window, TControl& control);
    void WindowClosed(const TForm& form);
    QWidget* DialogParent() const;
    void WriteBackMemo(TMemo& memo);

    int argc_ = 1;
    char* argv_[2];
    std::unique_ptr<QApplication> ownApplication_;
    std::map<const TForm*, std::unique_ptr<FormWindow>> windows_;
    std::map<TControl*, QWidget*> widgets_;
    const TForm* runningForm_ = nullptr;
    // Set while a widget and its control are being brought in line with each other: the
    // change that this causes on the other side is not passed back again.
    bool syncing_ = false;
};

}  // namespace vcl
