// Forms, the application object and the interface to the window system behind them.
#pragma once

#include <map>
#include <string>

#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/FormDescription.h"
#include "vcl/SysUtils.h"

namespace vcl {

class TForm;

// What only a window system can do: modal dialogs and boxes, the message loop, closing.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Returns the IDxxx value of the button that was pressed.
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, int flags) = 0;
    // The error box for an exception that a handler let out.
    virtual void ShowErrorBox(const std::string& caption, const std::string& message) = 0;
    // Shows the dialog starting with its FileName; true and `chosen` set when accepted.
    virtual bool ExecuteDialog(TCommonDialog& dialog, std::string& chosen) = 0;
    // Shows the main form and runs the message loop until the form is closed.
    virtual void Run(TForm& mainForm) = 0;
    virtual void CloseForm(TForm& form) = 0;
};

class TForm : public TComponent {
public:
    // Builds every component of the description, owned by the form.
    TForm(TComponent* owner, const FormDescription& description);

    const FormDescription& Description() const { return description_; }
    const std::string& Caption() const { return description_.caption; }

    template <class T>
    T* Find(const std::string& name) const {
        return dynamic_cast<T*>(FindComponent(name));
    }
    // Gives each button whose description names a handler that handler.
    void BindEvents(const std::map<std::string, TNotifyEvent>& handlers);

    void Close();

private:
    FormDescription description_;
};

class TApplication {
public:
    void SetWindowSystem(WindowSystem* windowSystem) { windowSystem_ = windowSystem; }
    WindowSystem& Windows() const;

    void Initialize() {}
    // Creates the form, stores it in `form` and makes the first form the main form.
    template <class T>
    void CreateForm(T*& form) {
        form = new T(nullptr);
        if (mainForm_ == nullptr) mainForm_ = form;
    }
    void Run();
    TForm* MainForm() const { return mainForm_; }

    int MessageBox(const std::string& text, const std::string& caption, int flags);
    void ShowException(const std::exception& error);

    // Runs a button's handler as the message loop does: an exception that it lets out is
    // shown in the error box and goes no further. False when that happened.
    bool Click(TButton& button);

    // The program's name, shown as the caption of error boxes.
    std::string Title = "s32conv";

private:
    WindowSystem* windowSystem_ = nullptr;
    TForm* mainForm_ = nullptr;
};

extern TApplication* Application;

}  // namespace vcl
