// The folder of -d: made, with its missing parents, before the first output goes there.
#pragma once

#include <optional>
#include <string>

struct FolderProblem {
    bool usageError = false;  // the name is taken by something that is not a folder
    std::string message;      // for stderr
};

// Makes `dir` and each missing folder above it, as mkdir -p does (mode 0777 less the umask);
// a folder that is there already is left as it is. The problem when `dir`, or a name on
// the way to it, is not a folder (a usage error) or a folder cannot be made.
std::optional<FolderProblem> MakeOutputFolder(const std::string& dir);

// The folder `sub` below the folder of -d `dir` ("" for `dir` itself).
std::string FolderUnder(const std::string& dir, const std::string& sub);
