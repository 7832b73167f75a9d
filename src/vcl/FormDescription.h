// A form's layout as data: the window and every component with its properties. The form
// builds its components from it; a window system draws them from the components.
#pragma once

#include <string>
#include <vector>

#include "vcl/ComponentKind.h"

namespace vcl {

struct ComponentDescription {
    ComponentKind kind;
    std::string name;
    std::string caption;  // caption, text, or the dialog's title
    int left = 0, top = 0, width = 0, height = 0;
    bool enabled = true;
    int tabOrder = -1;               // -1: not a tab stop
    int fontHeight = 0;              // pixels; 0: the form's font
    std::string onClick;             // the handler's name, bound by the form class
    std::vector<std::string> items;  // combo box items, or the memo's starting lines
    std::string filter;              // dialogs
    std::string defaultExt;          // dialogs
    // A button whose click asks for an input file in an open dialog: a file dropped on the
    // window clicks it, and the dialog answers with that file (where a window system takes
    // dropped files).
    bool clickOnFileDrop = false;
};

struct FormDescription {
    std::string name;
    std::string caption;
    int left = 0, top = 0, width = 0, height = 0;  // outer frame of the window
    std::string fontName;
    int fontHeight = 0;                            // pixels
    std::vector<ComponentDescription> components;  // in creation order
};

}  // namespace vcl
