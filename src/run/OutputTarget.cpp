#include "run/OutputTarget.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include "run/FileIo.h"
#include "run/TemporaryFiles.h"

namespace {

constexpr int kCreateTries = 100;

// Renames with renameat2's flags where the file system has them; -1 with EINVAL (or
// ENOSYS) where it does not.
int RenameWith(const std::string& from, const std::string& to, unsigned flags) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// The new file takes the old one's place: its read, write and execute bits, and its owner
// and group where this process may give them (as root; or a group the user is in). A file
// system that keeps neither (FAT, exFAT) refuses, and the file stays as it was made. The
// set-ID and sticky bits mean nothing for a WAV file and are not passed on.
void TakeAccessOf(const std::string& name, int fd) {
    struct stat old {};
    if (::stat(name.c_str(), &old) != 0) return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)!::fchmod(fd, old.st_mode & 0777);
}

}  // namespace

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
    temporary_files::Forget(temporarySlot_);
}

Result OutputFile::Create(const std::string& name, const OutputLayout& layout,
                          const OutputFormat& format) {
    name_ = name;
    layout_ = &layout;
    layout.WriteHeader(header_.data(), format, 0, 0);
    std::random_device random;
    const size_t nameMax = NameMaxBeside(name);
    for (int i = 0; i < kCreateTries && fd_ < 0; ++i) {
        const std::string temporary = TemporaryOutputName(name, random(), nameMax);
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
    if (!WriteFully(fd_, header_.data(), layout.HeaderBytes()))
        return {Outcome::WriteFailed, errno};
    return {};
}

Result OutputFile::Place(const std::optional<FileId>& agreed, const std::optional<FileId>& input) {
    return agreed ? Replace(*agreed, input) : PlaceNew();
}

// The name was free when the run looked: it is taken only if it still is.
Result OutputFile::PlaceNew() {
    if (RenameWith(temporaryName_, name_, RENAME_NOREPLACE) == 0) {
        Named();
        return {};
    }
    if (errno == EEXIST) return WhyNameTaken(std::nullopt);
    if (!Unsupported(errno)) return {Outcome::OutputNotOpened, errno};
    // Without renameat2's flags, a new link cannot replace anything either.
    if (::link(temporaryName_.c_str(), name_.c_str()) == 0) {
        ::unlink(temporaryName_.c_str());
        Named();
        return {};
    }
    if (errno == EEXIST) return WhyNameTaken(std::nullopt);
    // FAT and exFAT have neither: the last look and the rename are two steps there.
    if (IdOfName(name_)) return WhyNameTaken(std::nullopt);
    if (::rename(temporaryName_.c_str(), name_.c_str()) != 0)
        return {Outcome::OutputNotOpened, errno};
    Named();
    return {};
}

// Replaces the file the user agreed to replace, and no other: the two files swap names,
// and the swap is undone when the file that had the name is not that one.
Result OutputFile::Replace(const FileId& agreed, const std::optional<FileId>& input) {
    const std::optional<FileId> now = IdOfName(name_);
    if (!now) return PlaceNew();  // the agreed file went meanwhile
    // The change time tells the agreed file from a new one with a reused number; the swap
    // below changes it, so it is compared here, and the number after the swap.
    if (*now != agreed || now->SameInode(input)) return WhyNameTaken(input);
    if (OutputInUse(name_)) return {Outcome::OutputBusy};
    TakeAccessOf(name_, fd_);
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
        return WhyNameTaken(input);
    }
    const int error = errno;
    temporarySlot_ = temporary_files::Register(temporaryName_);
    if (error == ENOENT) return PlaceNew();
    // A folder that lets this process create files but not remove that one (sticky).
    if (!Unsupported(error)) return {Outcome::OutputNotReplaced, error};
    // Without the swap, the last look and the rename are two steps.
    if (::rename(temporaryName_.c_str(), name_.c_str()) != 0)
        return {Outcome::OutputNotReplaced, errno};
    Named();
    return {};
}

void OutputFile::Named() {
    temporaryName_.clear();
    temporary_files::Forget(std::exchange(temporarySlot_, -1));
}

// Why the name cannot be taken now that another file holds it. Anything but the input or
// a file another run writes gets judged again by the caller, with its own question.
Result OutputFile::WhyNameTaken(const std::optional<FileId>& input) const {
    const Outcome refusal = JudgeOutputName(name_, input, NameJudged::WhenCreated).outcome;
    if (refusal == Outcome::OutputIsInput || refusal == Outcome::OutputBusy) return {refusal};
    return {Outcome::OutputAppeared};
}

Result OutputFile::Append(const uint8_t* bytes, size_t count) {
    if (!WriteFully(fd_, bytes, count)) return {Outcome::WriteFailed, errno};
    return {};
}

Result OutputFile::SetDataBytes(uint64_t dataBytes, uint64_t frames) {
    return WriteSizes(dataBytes, frames, 0);
}

Result OutputFile::WriteSizes(uint64_t dataBytes, uint64_t frames, uint64_t chunkBytes) {
    layout_->SetSizes(header_.data(), dataBytes, frames, chunkBytes);
    // Every size field in one write, so that they never disagree.
    const OutputLayout::Span sizes = layout_->SizeFields();
    const ssize_t put =
        ::pwrite(fd_, header_.data() + sizes.offset, sizes.count, static_cast<off_t>(sizes.offset));
    if (put != static_cast<ssize_t>(sizes.count))
        return {Outcome::HeaderWriteFailed, put < 0 ? errno : EIO};
    dataBytes_ = dataBytes;
    frames_ = frames;
    chunkBytes_ = chunkBytes;
    return {};
}

void OutputFile::Reserve(uint64_t dataBytes) {
    struct statfs where {};
    if (dataBytes == 0 || ::fstatfs(fd_, &where) != 0 || where.f_type == TMPFS_MAGIC) return;
    // Where the file system cannot (EOPNOTSUPP) or will not, the file grows as it would.
    reserved_ = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0,
                            static_cast<off_t>(layout_->HeaderBytes() + dataBytes)) == 0;
}

void OutputFile::Restore(uint64_t validDataBytes, uint64_t frames) {
    (void)!::ftruncate(fd_, static_cast<off_t>(layout_->HeaderBytes() + validDataBytes));
    (void)SetDataBytes(validDataBytes, frames);
}

Result OutputFile::AppendClosingChunks() {
    if (closingChunks_.empty()) return {};
    closingChunksLeftOut_ = true;
    if (!layout_->StatesSizes(dataBytes_, closingChunks_.size())) return {};
    const uint64_t dataBytes = dataBytes_, frames = frames_;
    // The file stands at the end of its samples; the header counts the chunks only once
    // they are all in the file.
    Result added = WriteFully(fd_, closingChunks_.data(), closingChunks_.size())
                       ? WriteSizes(dataBytes, frames, closingChunks_.size())
                       : Result{Outcome::WriteFailed, errno};
    if (!added.Ok()) {
        Restore(dataBytes, frames);
        return added;
    }
    closingChunksLeftOut_ = false;
    return {};
}

Result OutputFile::Finish() {
    const Result added = AppendClosingChunks();
    // Truncating to the size the file has frees the blocks reserved past its end.
    if (reserved_)
        (void)!::ftruncate(fd_,
                           static_cast<off_t>(layout_->HeaderBytes() + dataBytes_ + chunkBytes_));
    struct stat info {};
    const bool linked = ::fstat(fd_, &info) == 0 && info.st_nlink > 0;
    const int closed = ::close(fd_);
    const int error = errno;
    fd_ = -1;
    if (closed != 0) return {Outcome::CloseFailed, error};
    if (!linked || !temporaryName_.empty()) return {Outcome::OutputVanished};
    return added;
}

Result OutputStream::Begin(const OutputLayout& layout, const OutputFormat& format,
                           uint64_t plannedDataBytes, uint64_t plannedFrames) {
    plannedDataBytes_ = plannedDataBytes;
    if (!closingChunks_.empty() && !layout.StatesSizes(plannedDataBytes, closingChunks_.size())) {
        closingChunks_.clear();
        closingChunksLeftOut_ = true;
    }
    OutputLayout::HeaderBuffer header{};
    layout.WriteHeader(header.data(), format, plannedDataBytes, plannedFrames);
    layout.SetSizes(header.data(), plannedDataBytes, plannedFrames, closingChunks_.size());
    return Append(header.data(), layout.HeaderBytes());
}

Result OutputStream::Finish() {
    if (closingChunks_.empty()) return {};
    if (dataBytes_ != plannedDataBytes_) {
        closingChunksLeftOut_ = true;
        return {};
    }
    return Append(closingChunks_.data(), closingChunks_.size());
}

Result OutputStream::Append(const uint8_t* bytes, size_t count) {
    if (!WriteFully(fd_, bytes, count, stop_)) return {Outcome::WriteFailed, errno};
    return {};
}
