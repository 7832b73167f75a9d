#include "run/OutputName.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

constexpr const char* kSameChannelSuffix = "_32bit.wav";
constexpr const char* kFourChannelSuffix = "_32bit_4ch.wav";
constexpr const char* kTemporaryMark = ".s32conv-";
constexpr size_t kSaltDigits = 8;

FileId IdOf(const struct stat& info) {
    return {info.st_dev, info.st_ino,
            int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec};
}

bool Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that starts none.
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether `text` holds a valid UTF-8 sequence of `length` bytes at `at`: no overlong form,
// no surrogate, nothing past U+10FFFF.
bool ValidSequence(const std::string& text, size_t at, size_t length) {
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i)
        if (!Continuation(text[at + i])) return false;
    const auto lead = static_cast<unsigned char>(text[at]);
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (lead == 0xE0) return second >= 0xA0;
    if (lead == 0xED) return second <= 0x9F;
    if (lead == 0xF0) return second >= 0x90;
    if (lead == 0xF4) return second <= 0x8F;
    return true;
}

// Where a cut of `text` before byte `cut` lands once a UTF-8 character that it splits goes
// as a whole: before that character's lead byte, or at `cut` when it splits none.
size_t CutBeforeSplitCharacter(const std::string& text, size_t cut) {
    size_t start = cut;  // the start of the continuation bytes just before the cut
    while (start > 0 && cut - start < 3 && Continuation(text[start - 1])) --start;
    if (start == 0) return cut;
    const size_t lead = start - 1;
    const size_t length = SequenceLength(static_cast<unsigned char>(text[lead]));
    return lead + length > cut && ValidSequence(text, lead, length) ? lead : cut;
}

std::string DefaultName(const std::string& input, const char* suffix) {
    const PathParts parts = SplitPath(input);
    const std::string& name = parts.name;
    const size_t keep = CutBeforeSplitCharacter(name, name.size() > 4 ? name.size() - 4 : 0);
    return parts.folder + name.substr(0, keep) + suffix;
}

}  // namespace

PathParts SplitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string DefaultOutputName(const std::string& input) {
    return DefaultName(input, kFourChannelSuffix);
}

std::string DefaultOutputName(const std::string& input, OutputHolds holds) {
    return DefaultName(
        input, holds == OutputHolds::SameChannels ? kSameChannelSuffix : kFourChannelSuffix);
}

std::string OutputNameInFolder(const std::string& folder, const std::string& defaultName) {
    const std::string name = SplitPath(defaultName).name;
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string TemporaryOutputName(const std::string& name, uint32_t salt, size_t nameMax) {
    const PathParts parts = SplitPath(name);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", salt);
    // "." before the name, the mark and the salt after it.
    const size_t added = 1 + std::char_traits<char>::length(kTemporaryMark) + kSaltDigits;
    const size_t room = nameMax > added ? nameMax - added : 0;
    const size_t keep =
        parts.name.size() <= room ? parts.name.size() : CutBeforeSplitCharacter(parts.name, room);
    return parts.folder + "." + parts.name.substr(0, keep) + kTemporaryMark + suffix;
}

bool IsTemporaryOutputName(const std::string& fileName) {
    const size_t markBytes = std::char_traits<char>::length(kTemporaryMark);
    if (fileName.size() < 1 + markBytes + kSaltDigits || fileName.front() != '.') return false;
    const size_t salt = fileName.size() - kSaltDigits;
    if (fileName.compare(salt - markBytes, markBytes, kTemporaryMark) != 0) return false;
    for (size_t i = salt; i < fileName.size(); ++i) {
        const char digit = fileName[i];
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'))) return false;
    }
    return true;
}

size_t NameMaxBeside(const std::string& name) {
    const std::string folder = SplitPath(name).folder;
    const long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<size_t>(max) : NAME_MAX;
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

std::optional<NamePlace> PlaceOfName(const std::string& name) {
    const PathParts parts = SplitPath(name);
    struct stat folder {};
    if (::stat(parts.folder.empty() ? "." : parts.folder.c_str(), &folder) != 0)
        return std::nullopt;
    return NamePlace{folder.st_dev, folder.st_ino, parts.name};
}

bool NameCanBeTakenFrom(const std::string& name) {
    const PathParts parts = SplitPath(name);
    struct stat folder {
    }, file{};
    if (::stat(parts.folder.empty() ? "." : parts.folder.c_str(), &folder) != 0 ||
        ::lstat(name.c_str(), &file) != 0)
        return true;  // the rename says why, if it fails
    const uid_t user = ::geteuid();
    return (folder.st_mode & S_ISVTX) == 0 || user == 0 || file.st_uid == user ||
           folder.st_uid == user;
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
    if (::stat(name.c_str(), &info) != 0) {
        // A link whose target is missing (or a loop of links): creating the output through
        // it would make a file wherever it points, and replacing it would lose the link.
        struct stat link {};
        const bool dangling = ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        if (dangling && when == NameJudged::WhenCreated) return {Outcome::OutputDanglingLink};
        return {};
    }
    const FileId id = IdOf(info);
    // A conversion must never truncate its own input.
    if (id.SameInode(input)) return {Outcome::OutputIsInput};
    if (S_ISDIR(info.st_mode) && when == NameJudged::WhenChosen) return {};
    // Neither a device, a FIFO or a folder nor a file another run writes is ever deleted.
    if (!S_ISREG(info.st_mode)) return {Outcome::OutputNotRegular};
    if (OutputInUse(name)) return {Outcome::OutputBusy};
    return {Outcome::Done, id};
}
