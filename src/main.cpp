// The window program: creates the main form on the Qt window system and runs it.
#include <csignal>
#include <cstdio>
#include <string>

#include "form/Main1.h"
#include "vcl/qt/QtDisplayCheck.h"
#include "vcl/qt/QtWindowSystem.h"

int main() {
    // Without a display Qt ends the program with an abort; a user without one (an ssh
    // session, a headless box, a display that is gone) is told why and what to use instead.
    vcl::qt::DisplayCheck display;
    if (!display.Problem().empty()) {
        const std::string line = "s32conv: no display to open the window on (" + display.Problem() +
                                 "); without a window, use s32conv-cli\n";
        std::fputs(line.c_str(), stderr);
        return 1;
    }
    // A file-size limit is a write error like a full disk, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    vcl::QtWindowSystem windows;
    display.Close();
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
