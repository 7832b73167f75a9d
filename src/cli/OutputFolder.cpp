#include "OutputFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the one folder `path`, whose parent is there; none when it is a folder afterwards.
std::optional<FolderProblem> MakeOne(const std::string& path, const std::string& dir) {
    if (::mkdir(path.c_str(), 0777) == 0) return std::nullopt;
    // mkdir's reason, before the look below replaces errno.
    const int error = errno;
    if (IsFolder(path)) return std::nullopt;  // there already, or made by another meanwhile
    // The name is taken by something that is no folder: a file, or a symbolic link that
    // leads to one or to nothing.
    if (error == EEXIST || error == ENOTDIR)
        return FolderProblem{true, "-d takes a folder, and " + path + " is not one"};
    const std::string which = path == dir ? "" : " " + path;
    return FolderProblem{false,
                         dir + ": cannot create the folder" + which + ": " + std::strerror(error)};
}

}  // namespace

std::optional<FolderProblem> MakeOutputFolder(const std::string& dir) {
    if (IsFolder(dir)) return std::nullopt;
    // Each prefix that ends before a slash, then the whole name.
    for (size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        if (dir[slash - 1] == '/') continue;  // "a//b": the same folder again
        if (auto problem = MakeOne(dir.substr(0, slash), dir)) return problem;
    }
    return dir.back() == '/' ? std::nullopt : MakeOne(dir, dir);
}

std::string FolderUnder(const std::string& dir, const std::string& sub) {
    if (sub.empty()) return dir;
    return dir.back() == '/' ? dir + sub : dir + "/" + sub;
}
