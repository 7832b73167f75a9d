#include "run/OutputTarget.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "run/FileIo.h"
#include "run/TemporaryFiles.h"

namespace {

constexpr int kCreateTries = 100;

FileId IdOf(const struct stat& info) {
    return {info.st_dev, info.st_ino,
            int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec};
}

std::optional<FileId> IdOfName(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return std::nullopt;
    return IdOf(info);
}

std::string TemporaryNameFor(const std::string& name, uint32_t salt) {
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", salt);
    return folder + "." + base + ".s32conv-" + suffix;
}

// Renames with renameat2's flags where the file system has them; -1 with EINVAL (or
// ENOSYS) where it does not.
int RenameWith(const std::string& from, const std::string& to, unsigned flags) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

}  // namespace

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

ExistingOutput InspectOutputName(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return {};
    return {true, S_ISREG(info.st_mode), IdOf(info)};
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
    temporary_files::Forget(temporarySlot_);
}

StepResult OutputFile::Create(const std::string& name, const conv::OutputHeaderBytes& header) {
    name_ = name;
    header_ = header;
    std::random_device random;
    for (int i = 0; i < kCreateTries && fd_ < 0; ++i) {
        const std::string temporary = TemporaryNameFor(name, random());
        fd_ = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_BINARY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporaryName_ = temporary;
            temporarySlot_ = temporary_files::Register(temporary);
        } else if (errno != EEXIST)
            return {Outcome::OutputNotOpened, errno};
    }
    if (fd_ < 0) return {Outcome::OutputNotOpened, EEXIST};
    // Held until the run ends, across the rename: the mark of a run in progress.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return {Outcome::OutputNotOpened, errno};
    if (!WriteFully(fd_, header.data(), header.size())) return {Outcome::WriteFailed, errno};
    return {};
}

StepResult OutputFile::Place(const std::optional<FileId>& agreed,
                             const std::optional<FileId>& input) {
    return agreed ? Replace(*agreed, input) : PlaceNew();
}

// The name was free when the run looked: it is taken only if it still is.
StepResult OutputFile::PlaceNew() {
    if (RenameWith(temporaryName_, name_, RENAME_NOREPLACE) == 0) {
        Named();
        return {};
    }
    if (errno == EEXIST) return Existing(std::nullopt);
    if (!Unsupported(errno)) return {Outcome::OutputNotOpened, errno};
    // Without renameat2's flags, a new link cannot replace anything either.
    if (::link(temporaryName_.c_str(), name_.c_str()) == 0) {
        ::unlink(temporaryName_.c_str());
        Named();
        return {};
    }
    if (errno == EEXIST) return Existing(std::nullopt);
    // FAT and exFAT have neither: the last look and the rename are two steps there.
    if (IdOfName(name_)) return Existing(std::nullopt);
    if (::rename(temporaryName_.c_str(), name_.c_str()) != 0)
        return {Outcome::OutputNotOpened, errno};
    Named();
    return {};
}

// Replaces the file the user agreed to replace, and no other: the two files swap names,
// and the swap is undone when the file that had the name is not that one.
StepResult OutputFile::Replace(const FileId& agreed, const std::optional<FileId>& input) {
    const std::optional<FileId> now = IdOfName(name_);
    if (!now) return PlaceNew();  // the agreed file went meanwhile
    // The change time tells the agreed file from a new one with a reused number; the swap
    // below changes it, so it is compared here, and the number after the swap.
    if (*now != agreed || now->SameInode(input)) return Existing(input);
    if (OutputInUse(name_)) return {Outcome::OutputBusy};
    // After the swap the temporary name holds the other file, which an ending at once must
    // not remove.
    temporary_files::Forget(std::exchange(temporarySlot_, -1));
    if (RenameWith(temporaryName_, name_, RENAME_EXCHANGE) == 0) {
        const std::optional<FileId> displaced = IdOfName(temporaryName_);
        if (displaced && displaced->SameInode(agreed) && !displaced->SameInode(input)) {
            ::unlink(temporaryName_.c_str());
            temporaryName_.clear();
            return {};
        }
        if (RenameWith(temporaryName_, name_, RENAME_EXCHANGE) != 0)
            return {Outcome::OutputNotOpened, errno};
        temporarySlot_ = temporary_files::Register(temporaryName_);
        return Existing(input);
    }
    const int error = errno;
    temporarySlot_ = temporary_files::Register(temporaryName_);
    if (error == ENOENT) return PlaceNew();
    if (!Unsupported(error)) return {Outcome::OutputNotOpened, error};
    // Without the swap, the last look and the rename are two steps.
    if (::rename(temporaryName_.c_str(), name_.c_str()) != 0)
        return {Outcome::OutputNotOpened, errno};
    Named();
    return {};
}

void OutputFile::Named() {
    temporaryName_.clear();
    temporary_files::Forget(std::exchange(temporarySlot_, -1));
}

// Why the name cannot be taken now that another file holds it.
StepResult OutputFile::Existing(const std::optional<FileId>& input) const {
    const std::optional<FileId> now = IdOfName(name_);
    if (now && now->SameInode(input)) return {Outcome::OutputIsInput};
    if (OutputInUse(name_)) return {Outcome::OutputBusy};
    return {Outcome::OutputAppeared};
}

StepResult OutputFile::Append(const uint8_t* bytes, size_t count) {
    if (!WriteFully(fd_, bytes, count)) return {Outcome::WriteFailed, errno};
    return {};
}

StepResult OutputFile::SetDataBytes(uint32_t dataBytes) {
    conv::SetDataBytes(header_, dataBytes);
    // Bytes 4 to 45 hold both sizes: one write, so they never disagree.
    constexpr size_t kFrom = conv::kRiffSizeOffset;
    constexpr size_t kCount = conv::kOutputHeaderBytes - kFrom;
    const ssize_t put = ::pwrite(fd_, header_.data() + kFrom, kCount, kFrom);
    if (put != static_cast<ssize_t>(kCount)) return {Outcome::SeekFailed, put < 0 ? errno : EIO};
    return {};
}

void OutputFile::Restore(uint32_t validDataBytes) {
    (void)!::ftruncate(fd_, conv::kOutputHeaderBytes + static_cast<off_t>(validDataBytes));
    (void)SetDataBytes(validDataBytes);
}

StepResult OutputFile::Finish() {
    struct stat info {};
    const bool linked = ::fstat(fd_, &info) == 0 && info.st_nlink > 0;
    const int closed = ::close(fd_);
    const int error = errno;
    fd_ = -1;
    if (closed != 0) return {Outcome::CloseFailed, error};
    if (!linked || !temporaryName_.empty()) return {Outcome::OutputVanished};
    return {};
}

StepResult OutputStream::Begin(const conv::OutputHeaderBytes& header) {
    return Append(header.data(), header.size());
}

StepResult OutputStream::Append(const uint8_t* bytes, size_t count) {
    if (!WriteFully(fd_, bytes, count)) return {Outcome::WriteFailed, errno};
    return {};
}
