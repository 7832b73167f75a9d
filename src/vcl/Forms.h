// Forms, the application object and the interface to the window system behind them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/FormDescription.h"
#include "vcl/SysUtils.h"

namespace vcl {

class TForm;

// What only a window system can do: modal dialogs and boxes, the message loop, closing.
// It also knows the forms created on it, so that none of them outlives it unnoticed and it
// can forget a form before the form is deleted.
class WindowSystem {
public:
    WindowSystem() = default;
    // The forms it still shows keep no pointer to it.
    virtual ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // Returns the IDxxx value of the button that was pressed.
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, int flags) = 0;
    // The error box for an exception that a handler let out.
    virtual void ShowErrorBox(const std::string& caption, const std::string& message) = 0;
    // Shows the dialog starting with its FileName; true and `chosen` set when accepted.
    virtual bool ExecuteDialog(TCommonDialog& dialog, std::string& chosen) = 0;
    // Shows the main form and runs the message loop until the form is closed.
    virtual void Run(TForm& mainForm) = 0;
    virtual void CloseForm(TForm& form) = 0;

    // The forms created on it that still exist, oldest first; the first is the main form.
    const std::vector<TForm*>& Forms() const { return forms_; }

protected:
    // Called when a form of this window system is being deleted, while its components still
    // exist: whatever refers to the form or its controls must go.
    virtual void FormDeleted(TForm& /*form*/) {}

private:
    friend class TForm;
    std::vector<TForm*> forms_;
};

class TForm : public TComponent {
public:
    // Builds every component of the description, owned by the form. The form is shown for
    // its whole life by the window system that the creating thread's application calls
    // reach at that moment (see TApplication).
    TForm(TComponent* owner, const FormDescription& description);
    ~TForm() override;

    // The window system that shows this form; std::logic_error when it has none (none was
    // set when it was created, or that one is gone).
    WindowSystem& Windows() const;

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
    friend class WindowSystem;
    FormDescription description_;
    WindowSystem* windows_ = nullptr;
};

// The form that owns `component`, directly or through its owners; null when none does.
TForm* FormOf(const TComponent& component);

// The application object. It keeps no form and no window system of its own, so that forms
// on several threads, each with its own window system, run at the same time: every thread
// that shows forms sets its window system, every form keeps the one it was created with,
// and the application's boxes go to the window system of the form whose handler runs on the
// calling thread, or else to that thread's.
class TApplication {
public:
    // Sets the calling thread's window system; returns the one it had.
    WindowSystem* SetWindowSystem(WindowSystem* windowSystem);
    // Where the application's boxes go on the calling thread now (see above); throws
    // std::logic_error when there is none.
    WindowSystem& Windows() const;

    void Initialize() {}
    // Creates the form and stores it in `form`. The first form of a window system that
    // still exists is that window system's main form.
    template <class T>
    void CreateForm(T*& form) {
        form = new T(nullptr);
    }
    // Runs the message loop of the calling thread's window system with its main form.
    void Run();

    int MessageBox(const std::string& text, const std::string& caption, int flags);
    void ShowException(const std::exception& error);

    // Runs a button's handler as the message loop does: an exception that it lets out is
    // shown in the error box and goes no further. False when that happened. While the
    // handler runs, the application's boxes on this thread go to the button's form.
    bool Click(TButton& button);

    // The program's name, shown as the caption of error boxes.
    std::string Title = "s32conv";
};

extern TApplication* Application;

}  // namespace vcl
