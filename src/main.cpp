// The window program: creates the main form on the Qt window system and runs it.
#include <csignal>

#include "form/Main1.h"
#include "vcl/qt/QtWindowSystem.h"

int main() {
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
