#include "run/TemporaryFilesLeftBehind.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "run/OutputName.h"

namespace temporary_files {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `have` bytes of `bytes` agree with the start of `id` (as far as both go).
bool StartsLike(const char* bytes, size_t have, const char* id) {
    return std::memcmp(bytes, id, have < 4 ? have : 4) == 0;
}

// A temporary holds nothing before its header is written, then a WAV header: "RIFF" or
// "RF64", the size, "WAVE". A file of the same name that holds anything else is not ours.
bool HoldsTheStartOfAWav(int fd) {
    char start[12];
    const ssize_t got = ::pread(fd, start, sizeof start, 0);
    if (got < 0) return false;
    const auto have = static_cast<size_t>(got);
    if (!StartsLike(start, have, "RIFF") && !StartsLike(start, have, "RF64")) return false;
    return have <= 8 || StartsLike(start + 8, have - 8, "WAVE");
}

// Removes the temporary `name` in the folder `dir` when it is one that no live run holds.
void RemoveIfLeftBehind(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    struct stat named {};
    // While this lock is held no run can take the file as its own (LockNewTemporary).
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && HoldsTheStartOfAWav(fd) &&
        ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
        ::unlinkat(dir, name, 0);
    ::close(fd);
}

}  // namespace

bool LockNewTemporary(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    // Locked now; a run clearing the folder that locked it first may have removed it.
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           SameFile(opened, named);
}

void RemoveLeftBehind(const std::string& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                  ::closedir);
    if (!dir) return;
    // The names first, then the removals: a file system may move the entries that it has
    // yet to list when one goes.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsTemporaryOutputName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    for (const std::string& name : names) RemoveIfLeftBehind(::dirfd(dir.get()), name.c_str());
}

void RemoveLeftBehindOnce(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::pair<dev_t, ino_t>> done;
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return;
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!done.insert({info.st_dev, info.st_ino}).second) return;
    }
    RemoveLeftBehind(folder);
}

}  // namespace temporary_files
