#include "vcl/Dialogs.h"

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace vcl {

std::string WithDefaultExtension(const std::string& name, const std::string& ext) {
    if (ext.empty() || name.empty()) return name;
    const size_t slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.empty() || last.find('.') != std::string::npos) return name;
    return name + "." + ext;
}

bool TCommonDialog::Execute() {
    std::string chosen;
    const TForm* form = FormOf(*this);
    WindowSystem& windows = form != nullptr ? form->Windows() : Application->Windows();
    if (!windows.ExecuteDialog(*this, chosen)) return false;
    // A save dialog always completes a name typed without an extension; an open dialog only
    // when that leads to an existing file, so an existing name without one stays as it is.
    const std::string completed = WithDefaultExtension(chosen, DefaultExt);
    fileName_ =
        kind_ == Kind::Save || (!FileExists(chosen) && FileExists(completed)) ? completed : chosen;
    return true;
}

}  // namespace vcl
