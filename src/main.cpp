// The window program: creates the main form on the Qt window system and runs it.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "form/Main1.h"
#include "vcl/qt/QtWindowSystem.h"

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

int main() {
    // Without a display Qt ends the program with an abort; a user without one (an ssh
    // session, a headless box) is told why and what to use instead. A platform named
    // explicitly (offscreen, say) is left to Qt.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::fputs(
            "s32conv: no display to open the window on (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set); without a window, use s32conv-cli\n",
            stderr);
        return 1;
    }
    // A file-size limit is a write error like a full disk, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    vcl::QtWindowSystem windows;
    vcl::Application->SetWindowSystem(&windows);
    try {
        vcl::Application->Initialize();
        vcl::Application->CreateForm(Form1);
        vcl::Application->Run();
    } catch (const vcl::Exception& error) {
        vcl::Application->ShowException(error);
    }
    return 0;
}
