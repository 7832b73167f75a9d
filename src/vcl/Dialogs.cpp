#include "vcl/Dialogs.h"

#include "vcl/Forms.h"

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
    if (!Application->Windows().ExecuteDialog(*this, chosen)) return false;
    fileName_ = WithDefaultExtension(chosen, DefaultExt);
    return true;
}

}  // namespace vcl
