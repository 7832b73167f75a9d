// The kinds of component a form description can name. A control carries its kind, so that
// a window system chooses what to show for it by the kind alone.
#pragma once

namespace vcl {

enum class ComponentKind {
    Button,
    CheckBox,
    ComboBox,
    Edit,
    Label,
    Memo,
    ProgressBar,
    OpenDialog,
    SaveDialog
};

}  // namespace vcl
