// The window program: creates the main form on the Qt window system and runs it.
#include "form/Main1.h"
#include "vcl/qt/QtWindowSystem.h"

int main() {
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
