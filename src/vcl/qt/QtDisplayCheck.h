// Whether the window has a display to open on, found out before Qt starts: Qt ends the
// program with an abort when none of its platforms can connect to a display (DISPLAY naming
// an X server that is not there, a Wayland socket that nobody listens on), and the user is
// to be told why instead. A platform chosen explicitly (QT_QPA_PLATFORM: offscreen, say) is
// left to Qt.
#pragma once

#include <string>

struct xcb_connection_t;

namespace vcl::qt {

class DisplayCheck {
public:
    // Connects to the X display of DISPLAY, and failing that to the Wayland socket of
    // WAYLAND_DISPLAY.
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Empty when a display answered; else why none can be used, naming what was tried
    // ("neither DISPLAY nor WAYLAND_DISPLAY is set", "cannot connect to the X display :97
    // named by DISPLAY; WAYLAND_DISPLAY is not set", ...).
    const std::string& Problem() const { return problem_; }
    // Closes the check's connection to the X server. Called once Qt has its own: an X server
    // that resets when its last client leaves (Xvfb as xvfb-run starts it) would refuse
    // Qt's connection while it resets.
    void Close();

private:
    std::string problem_;
    xcb_connection_t* x_ = nullptr;
};

}  // namespace vcl::qt
