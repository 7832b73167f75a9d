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
#include "run/TemporaryFilesLeftBehind.h"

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

// Unnamed files are linked through /proc/self/fd, which needs no privilege (unlike
// AT_EMPTY_PATH); without /proc, files are made under a temporary name instead.
bool UnnamedFilesCanBeLinked() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Where O_TMPFILE is refused: by the file system (EOPNOTSUPP), or by a kernel without it.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

std::string FolderOf(const std::string& name) {
    const std::string folder = SplitPath(name).folder;
    return folder.empty() ? "." : folder;
}

// Writes what precedes the samples at the descriptor's offset: the header of `layout`, with
// `chunks` before its data chunk's id and size.
Result WriteLeadingBytes(int fd, const OutputLayout& layout, const uint8_t* header,
                         const std::vector<uint8_t>& chunks,
                         const std::atomic<int>* stop = nullptr) {
    if (chunks.empty()) {
        if (!WriteFully(fd, header, layout.HeaderBytes(), stop))
            return {Outcome::WriteFailed, errno};
        return {};
    }
    const size_t split = layout.LeadingChunksOffset();
    if (!WriteFully(fd, header, split, stop) ||
        !WriteFully(fd, chunks.data(), chunks.size(), stop) ||
        !WriteFully(fd, header + split, layout.HeaderBytes() - split, stop))
        return {Outcome::WriteFailed, errno};
    return {};
}

}  // namespace

OutputFile::~OutputFile() {
    if (fd_ >= 0) reservation_.GiveBack(DescribedEnd());
    Discard();
}

Result OutputFile::Create(const std::string& name, const OutputLayout& layout,
                          const OutputFormat& format) {
    name_ = name;
    layout_ = &layout;
    layout.WriteHeader(header_.data(), format, 0, 0);
    layout.SetSizes(header_.data(), 0, 0, leadingChunks_.size());
    if (UnnamedFilesCanBeLinked()) {
        fd_ = ::open(FolderOf(name).c_str(), O_TMPFILE | O_RDWR | O_BINARY | O_CLOEXEC, 0666);
        if (fd_ < 0 && !NoUnnamedFiles(errno)) return {Outcome::OutputNotOpened, errno};
        unnamed_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        // The temporaries that killed runs left in this folder go first.
        temporary_files::RemoveLeftBehindOnce(FolderOf(name));
        if (const Result created = CreateNamedTemporary(); !created.Ok()) return created;
    }
    // Held until the run ends, across the naming: the mark of a run in progress.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return {Outcome::OutputNotOpened, errno};
    if (const Result written = WriteLeadingBytes(fd_, *layout_, header_.data(), leadingChunks_);
        !written.Ok())
        return written;
    reservation_.Follow(fd_, SamplesStart());
    return {};
}

// Gives the file a temporary name beside the output's: `make` makes the file under the name
// it is given, or says (OutputAppeared) that a file has that name already.
template <typename Make>
Result OutputFile::TakeTemporaryName(Outcome failure, Make make) {
    std::random_device random;
    const size_t nameMax = NameMaxBeside(name_);
    for (int i = 0; i < kCreateTries; ++i) {
        const std::string temporary = TemporaryOutputName(name_, random(), nameMax);
        const Result made = make(temporary);
        if (made.outcome == Outcome::OutputAppeared) continue;
        if (!made.Ok()) return {failure, made.error};
        temporaryName_ = temporary;
        temporarySlot_ = temporary_files::Register(temporary);
        return {};
    }
    return {failure, EEXIST};
}

Result OutputFile::CreateNamedTemporary() {
    return TakeTemporaryName(Outcome::OutputNotOpened, [this](const std::string& temporary) {
        fd_ = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_BINARY | O_CLOEXEC, 0666);
        if (fd_ < 0)
            return Result{errno == EEXIST ? Outcome::OutputAppeared : Outcome::OutputNotOpened,
                          errno};
        if (temporary_files::LockNewTemporary(fd_, temporary)) return Result{};
        // Another run took it for a left-behind one before it was locked: a new name.
        ::close(std::exchange(fd_, -1));
        return Result{Outcome::OutputAppeared};
    });
}

Result OutputFile::Place(const std::optional<FileId>& agreed, const std::optional<FileId>& input) {
    if (temporary_files::EndingAtOnce()) return {Outcome::OutputNotOpened, EINTR};
    // The folder that Finish flushes is opened before the first sample: a job of a batch
    // that finds no descriptor free fails now, with nothing written, not after the last.
    // Where it cannot be opened for another reason, Finish tries again and says why.
    if ((flush_ || agreed) && folderFd_ < 0) {
        folderFd_ = OpenFolderOf(name_);
        if (folderFd_ < 0 && errno == EMFILE) return {Outcome::OutputNotOpened, EMFILE};
    }
    return agreed ? LockAgreed(*agreed, input) : PlaceNew();
}

// The name was free when the run looked: it is taken only if it still is.
Result OutputFile::PlaceNew() {
    if (unnamed_) {
        const Result linked = LinkUnnamedTo(name_);
        if (linked.outcome == Outcome::OutputAppeared) return WhyNameTaken(std::nullopt);
        if (!linked.Ok()) return linked;
        unnamed_ = false;
        Named();
        return {};
    }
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

// Links the unnamed file to `name`; OutputAppeared when a file has that name.
Result OutputFile::LinkUnnamedTo(const std::string& name) const {
    if (temporary_files::EndingAtOnce()) return {Outcome::OutputNotOpened, EINTR};
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    if (errno == EEXIST) return {Outcome::OutputAppeared};
    return {Outcome::OutputNotOpened, errno};
}

// The file the user agreed to replace is still the one under the name: it is locked, so
// that another run leaves it alone, and stays as it is until the new file is complete.
Result OutputFile::LockAgreed(const FileId& agreed, const std::optional<FileId>& input) {
    const std::optional<FileId> now = IdOfName(name_);
    if (!now) return PlaceNew();  // the agreed file went meanwhile
    if (*now != agreed || now->SameInode(input)) return WhyNameTaken(input);
    // Found before any block is written, not after the last.
    if (!NameCanBeTakenFrom(name_)) return {Outcome::OutputNotReplaced, EPERM};
    // A file this user may not read cannot be locked; it is replaced all the same, as the
    // swap at the end checks which file it displaces.
    const int fd = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EMFILE) return {Outcome::OutputNotOpened, EMFILE};
    if (fd >= 0) {
        const std::optional<FileId> opened = IdOfOpenFile(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return {Outcome::OutputBusy};
        }
        if (!opened || *opened != agreed) {
            ::close(fd);
            return WhyNameTaken(input);
        }
    }
    TakeAccessOf(name_, fd_);
    agreedFd_ = fd;
    agreed_ = agreed;
    input_ = input;
    replacing_ = true;
    return {};
}

Result OutputFile::Append(const uint8_t* bytes, size_t count) {
    if (!reservation_.BeginWrite())
        return {Outcome::WriteFailed, EINTR};  // the program is ending at once
    if (!WriteFully(fd_, bytes, count)) return {Outcome::WriteFailed, errno};
    reservation_.Appended(count);
    return {};
}

Result OutputFile::SetDataBytes(uint64_t dataBytes, uint64_t frames) {
    layout_->SetSizes(header_.data(), dataBytes, frames, leadingChunks_.size());
    const OutputLayout::Span sizes = layout_->SizeFields();
    const size_t split = layout_->LeadingChunksOffset(), end = sizes.offset + sizes.count;
    if (leadingChunks_.empty() || end <= split || sizes.offset >= split) {
        // Every size field in one write, so that they never disagree.
        if (const Result written = WriteHeaderPart(sizes.offset, end); !written.Ok())
            return written;
    } else {
        // The leading chunks stand between the size fields: two writes, which leave the
        // chunks' bytes alone (a cover of megabytes is not rewritten with every block).
        // The data size goes first. In between, a reader finds a data chunk that describes
        // samples that are all in the file, in a RIFF size (or a RIFF header with JUNK,
        // where the growing header turns into RF64) that still describes the blocks
        // before; a reader that holds to either size reads samples only, never a chunk.
        if (const Result written = WriteHeaderPart(split, end); !written.Ok()) return written;
        if (const Result written = WriteHeaderPart(sizes.offset, split); !written.Ok())
            return written;
    }
    dataBytes_ = dataBytes;
    frames_ = frames;
    reservation_.EndWrite(DescribedEnd());
    return {};
}

Result OutputFile::WriteHeaderPart(size_t from, size_t to) {
    // The data chunk's id and size stand after the leading chunks.
    const uint64_t at = from + (from >= layout_->LeadingChunksOffset() ? leadingChunks_.size() : 0);
    const size_t count = to - from;
    const ssize_t put = ::pwrite(fd_, header_.data() + from, count, static_cast<off_t>(at));
    if (put != static_cast<ssize_t>(count))
        return {Outcome::HeaderWriteFailed, put < 0 ? errno : EIO};
    return {};
}

void OutputFile::Reserve(uint64_t dataBytes) {
    if (dataBytes > 0) reservation_.Reserve(SamplesStart() + dataBytes);
}

void OutputFile::Restore(uint64_t validDataBytes, uint64_t frames) {
    const uint64_t end = SamplesStart() + validDataBytes;
    (void)!::ftruncate(fd_, static_cast<off_t>(end));
    reservation_.Dropped();
    if (!SetDataBytes(validDataBytes, frames).Ok()) reservation_.EndWrite(end);
}

Result OutputFile::Finish() {
    reservation_.GiveBack(DescribedEnd());
    if (replacing_) return TakeAgreedPlace();
    if (flush_) {
        if (const int error = FlushData(fd_)) return {Outcome::WriteFailed, error};
    }
    struct stat info {};
    const bool linked = ::fstat(fd_, &info) == 0 && info.st_nlink > 0;
    if (const Result closed = Close(); !closed.Ok()) return closed;
    if (!linked || !temporaryName_.empty()) return {Outcome::OutputVanished};
    if (flush_) {
        if (const int error = FlushFolderAtEnd()) return {Outcome::WriteFailed, error};
    }
    return {};
}

Result OutputFile::FinishStopped() {
    if (!replacing_) return Finish();
    Discard();
    return {};
}

// The complete file, on the device, takes the place of the agreed one, whose name goes
// with it; the folder is then flushed too. Before the swap, a failure leaves the agreed
// file as it was and drops the new one.
Result OutputFile::TakeAgreedPlace() {
    if (const int error = FlushData(fd_)) return {Outcome::WriteFailed, error};
    if (unnamed_) {
        if (const Result named = NameTemporary(); !named.Ok()) return named;
    }
    if (const Result exchanged = Exchange(); !exchanged.Ok()) return exchanged;
    replaced_ = true;
    if (const Result closed = Close(); !closed.Ok()) return closed;
    if (const int error = FlushFolderAtEnd()) return {Outcome::WriteFailed, error};
    return {};
}

int OutputFile::FlushFolderAtEnd() {
    if (folderFd_ < 0) return FlushFolderOf(name_);
    const int error = FlushFolder(folderFd_);
    ::close(std::exchange(folderFd_, -1));
    return error;
}

// An unnamed file gets a temporary name beside the output's, for the swap.
Result OutputFile::NameTemporary() {
    const Result named = TakeTemporaryName(
        Outcome::OutputNotReplaced,
        [this](const std::string& temporary) { return LinkUnnamedTo(temporary); });
    if (named.Ok()) unnamed_ = false;
    return named;
}

// Replaces the agreed file, and no other: the two files swap names, and the swap is undone
// when the file that had the name is not that one.
Result OutputFile::Exchange() {
    const std::optional<FileId> now = IdOfName(name_);
    if (!now) {
        // The agreed file went meanwhile: the name is taken only if it is still free.
        const Result placed = PlaceNew();
        return placed.Ok() ? placed : Result{Outcome::OutputNotReplaced, EEXIST};
    }
    // The change time tells the agreed file from a new one with a reused number; the swap
    // below changes it, so it is compared here, and the number after the swap.
    if (*now != agreed_ || now->SameInode(input_)) return {Outcome::OutputNotReplaced, EEXIST};
    // After the swap the temporary name holds the other file, which an ending at once must
    // not remove.
    temporary_files::Forget(std::exchange(temporarySlot_, -1));
    if (RenameWith(temporaryName_, name_, RENAME_EXCHANGE) == 0) {
        const std::optional<FileId> displaced = IdOfName(temporaryName_);
        if (displaced && displaced->SameInode(agreed_) && !displaced->SameInode(input_)) {
            ::unlink(temporaryName_.c_str());
            temporaryName_.clear();
            return {};
        }
        if (RenameWith(temporaryName_, name_, RENAME_EXCHANGE) != 0)
            return {Outcome::OutputNotReplaced, errno};
        temporarySlot_ = temporary_files::Register(temporaryName_);
        return {Outcome::OutputNotReplaced, EEXIST};
    }
    const int error = errno;
    temporarySlot_ = temporary_files::Register(temporaryName_);
    // A folder that lets this process create files but not remove that one (sticky).
    if (!Unsupported(error)) return {Outcome::OutputNotReplaced, error};
    // Without the swap, the last look and the rename are two steps.
    if (::rename(temporaryName_.c_str(), name_.c_str()) != 0)
        return {Outcome::OutputNotReplaced, errno};
    Named();
    return {};
}

Result OutputFile::Close() {
    reservation_.Forget();
    const int closed = ::close(std::exchange(fd_, -1));
    const int error = errno;
    if (agreedFd_ >= 0) ::close(std::exchange(agreedFd_, -1));
    if (closed != 0) return {Outcome::CloseFailed, error};
    return {};
}

// Drops whatever has no name yet: an unnamed file goes as it is closed, a temporary name
// is removed.
void OutputFile::Discard() {
    if (fd_ >= 0) (void)Close();
    if (agreedFd_ >= 0) ::close(std::exchange(agreedFd_, -1));
    if (folderFd_ >= 0) ::close(std::exchange(folderFd_, -1));
    if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
    Named();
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

Result OutputStream::Begin(const OutputLayout& layout, const OutputFormat& format,
                           uint64_t plannedDataBytes, uint64_t plannedFrames) {
    OutputLayout::HeaderBuffer header{};
    layout.WriteHeader(header.data(), format, plannedDataBytes, plannedFrames);
    layout.SetSizes(header.data(), plannedDataBytes, plannedFrames, leadingChunks_.size());
    return WriteLeadingBytes(fd_, layout, header.data(), leadingChunks_, stop_);
}

Result OutputStream::Append(const uint8_t* bytes, size_t count) {
    if (!WriteFully(fd_, bytes, count, stop_)) return {Outcome::WriteFailed, errno};
    return {};
}
