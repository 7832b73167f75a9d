// File dialogs. A dialog has no window of its own until Execute asks the window system to
// show it; it keeps the last accepted name, which the next Execute starts with.
#pragma once

#include <string>

#include "vcl/Classes.h"

namespace vcl {

class TCommonDialog : public TComponent {
public:
    enum class Kind { Open, Save };

    TCommonDialog(TComponent* owner, std::string name, Kind kind)
        : TComponent(owner, std::move(name)), kind_(kind) {}

    // True when the user accepted a name; FileName then holds it, with DefaultExt added to
    // a name without an extension (by an open dialog only when that names an existing
    // file). A cancelled dialog leaves FileName as it was.
    bool Execute();

    Kind DialogKind() const { return kind_; }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }

    std::string Title;       // empty: the system's default title
    std::string Filter;      // "description|pattern|description|pattern..."
    std::string DefaultExt;  // without the dot

private:
    Kind kind_;
    std::string fileName_;
};

class TOpenDialog : public TCommonDialog {
public:
    TOpenDialog(TComponent* owner, std::string name)
        : TCommonDialog(owner, std::move(name), Kind::Open) {}
};

class TSaveDialog : public TCommonDialog {
public:
    TSaveDialog(TComponent* owner, std::string name)
        : TCommonDialog(owner, std::move(name), Kind::Save) {}
};

// The name with ".ext" appended when its last path component has no extension.
std::string WithDefaultExtension(const std::string& name, const std::string& ext);

}  // namespace vcl
