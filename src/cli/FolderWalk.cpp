#include "FolderWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The names in `folder`, sorted by their bytes; "." and ".." left out.
std::vector<std::string> SortedEntries(const std::string& folder, std::string& error) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        error = folder + ": cannot be read: " + std::strerror(errno);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

struct Walk {
    CliOptions& options;
    struct stat outputDir {};  // st_ino 0 when -d is not there yet
    std::vector<std::string> inputs;
    std::vector<std::string> subfolders;
    std::string error;

    // `root` is the folder INPUT, `relative` the folder below it being read ("" for root).
    void Folder(const std::string& root, const std::string& relative) {
        const std::string here = Joined(root, relative);
        for (const std::string& name : SortedEntries(here, error)) {
            const std::string path = Joined(here, name);
            struct stat link {};
            if (::lstat(path.c_str(), &link) != 0) continue;  // gone meanwhile
            // A symbolic link to a folder is not followed: no loop, no file twice.
            if (S_ISDIR(link.st_mode)) {
                // The folder of -d inside the folder INPUT holds this program's outputs.
                if (link.st_ino == outputDir.st_ino && link.st_dev == outputDir.st_dev) continue;
                Folder(root, Joined(relative, name));
                continue;
            }
            if (S_ISLNK(link.st_mode) && IsFolder(path)) continue;
            if (HasAudioExtension(name)) {
                inputs.push_back(path);
                subfolders.push_back(relative);
            } else {
                options.otherFiles.push_back(path);
                options.otherSubfolders.push_back(relative);
            }
        }
    }
};

}  // namespace

bool HasAudioExtension(const std::string& name) {
    static const char* const kExtensions[] = {".wav", ".flac", ".ogg", ".oga", ".opus",
                                              ".mp3", ".aif",  ".aiff", ".aifc"};
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find_if(std::begin(kExtensions), std::end(kExtensions), [&](const char* known) {
               return extension == known;
           }) != std::end(kExtensions);
}

std::string WalkFolderInputs(CliOptions& options) {
    const bool anyFolder =
        std::any_of(options.inputs.begin(), options.inputs.end(), [](const std::string& input) {
            return input != kStdStream && IsFolder(input);
        });
    if (!anyFolder) return "";
    if (!options.outputDir && options.mode != CliOptions::Mode::Inspect)
        return "a folder as INPUT needs -d DIR, the folder its tree of outputs goes to";
    Walk walk{options, {}, {}, {}, {}};
    if (options.outputDir) (void)::stat(options.outputDir->c_str(), &walk.outputDir);
    for (const std::string& input : options.inputs) {
        if (input != kStdStream && IsFolder(input)) {
            walk.Folder(input, "");
            if (!walk.error.empty()) return walk.error;
        } else {
            walk.inputs.push_back(input);
            walk.subfolders.push_back("");
        }
    }
    options.inputs = std::move(walk.inputs);
    options.subfolders = std::move(walk.subfolders);
    options.walked = true;
    return "";
}
