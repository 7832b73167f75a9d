#include "vcl/Dialogs.h"

namespace vcl {

std::string WithDefaultExtension(const std::string& name, const std::string& ext) {
    if (ext.empty() || name.empty()) return name;
    const size_t slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.empty() || last.find('.') != std::string::npos) return name;
    return name + "." + ext;
}

}  // namespace vcl
