#include "run/OutputName.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr const char* kDefaultSuffix = "_32bit_4ch.wav";

FileId IdOf(const struct stat& info) {
    return {info.st_dev, info.st_ino,
            int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec};
}

bool Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

PathParts SplitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string DefaultOutputName(const std::string& input) {
    const PathParts parts = SplitPath(input);
    const std::string& name = parts.name;
    size_t keep = name.size() > 4 ? name.size() - 4 : 0;
    size_t start = keep;  // start of the last character before the cut
    while (start > 0 && Continuation(name[start - 1])) --start;
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(name[start - 1]);
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (keep - (start - 1) < length) keep = start - 1;
    }
    return parts.folder + name.substr(0, keep) + kDefaultSuffix;
}

std::string OutputNameInFolder(const std::string& folder, const std::string& defaultName) {
    const std::string name = SplitPath(defaultName).name;
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string TemporaryOutputName(const std::string& name, uint32_t salt) {
    const PathParts parts = SplitPath(name);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", salt);
    return parts.folder + "." + parts.name + ".s32conv-" + suffix;
}

std::optional<FileId> IdOfName(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return std::nullopt;
    return IdOf(info);
}

std::optional<FileId> IdOfOpenFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return IdOf(info);
}

bool OutputInUse(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

OutputNameJudgement JudgeOutputName(const std::string& name, const std::optional<FileId>& input,
                                    NameJudged when) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return {};
    const FileId id = IdOf(info);
    // A conversion must never truncate its own input.
    if (id.SameInode(input)) return {Outcome::OutputIsInput};
    if (S_ISDIR(info.st_mode) && when == NameJudged::WhenChosen) return {};
    // Neither a device, a FIFO or a folder nor a file another run writes is ever deleted.
    if (!S_ISREG(info.st_mode)) return {Outcome::OutputNotRegular};
    if (OutputInUse(name)) return {Outcome::OutputBusy};
    return {Outcome::Done, id};
}
