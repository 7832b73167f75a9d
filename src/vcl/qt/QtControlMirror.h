// Keeps the widgets and the controls they show in line. The controls stay the one true
// state: program changes reach the widgets through the ControlObserver calls, user input
// goes back through the controls' setters, and a button click runs its handler through
// Application->Click so that no exception crosses Qt's event loop.
#pragma once

#include <map>
#include <string>

#include "vcl/Controls.h"

class QWidget;

namespace vcl {
class TForm;
}

namespace vcl::qt {

class ControlMirror : public ControlObserver {
public:
    ControlMirror() = default;
    // The controls it still mirrors report to nobody afterwards.
    ~ControlMirror() override;
    ControlMirror(const ControlMirror&) = delete;
    ControlMirror& operator=(const ControlMirror&) = delete;

    // From now on `widget` shows `control`: the control reports its changes here, and what
    // the user does on the widget goes back to the control.
    void Attach(TControl& control, QWidget* widget);
    // Forgets the controls that `form` owns; they report to nobody afterwards.
    void Detach(const TForm& form);
    QWidget* WidgetOf(const TControl& control) const;

    // Runs a button's handler as a click of the user's. Application->Click already turns
    // the handler's exceptions into the error box; this only makes sure that nothing at all
    // reaches Qt's event loop.
    void Click(TButton& button);
    // Whether a handler that Click started is running (a conversion, or one that waits in
    // a dialog or a box).
    bool ClickRunning() const { return clicksRunning_ > 0; }

    void ControlChanged(TControl& control, ControlProperty what) override;
    void LineAdded(TControl& memo, const std::string& line) override;

private:
    void ConnectInput(TControl& control, QWidget* widget);
    void WriteBackMemo(TMemo& memo);

    std::map<TControl*, QWidget*> widgets_;
    // Set while a widget and its control are being brought in line with each other: the
    // change that this causes on the other side is not passed back again.
    bool syncing_ = false;
    int clicksRunning_ = 0;
};

}  // namespace vcl::qt
