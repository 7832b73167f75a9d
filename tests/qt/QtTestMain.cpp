// One Qt window system for the whole test program: Qt allows one QApplication per process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vcl/Forms.h"
#include "vcl/qt/QtWindowSystem.h"

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform (to watch the tests on a display).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    vcl::QtWindowSystem windows;
    vcl::Application->SetWindowSystem(&windows);
    const int result = RUN_ALL_TESTS();
    vcl::Application->SetWindowSystem(nullptr);
    return result;
}
