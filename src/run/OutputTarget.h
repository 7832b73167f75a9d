// Where a conversion writes its WAV file: a file that appears under its name only with a
// complete header, or a stream (standard output) that gets its header once.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/Outcome.h"
#include "run/OutputLayout.h"
#include "run/OutputName.h"
#include "run/Reservation.h"

class OutputTarget {
public:
    virtual ~OutputTarget() = default;
    // Appends the samples of one block.
    virtual Result Append(const uint8_t* bytes, size_t count) = 0;
    // Makes the header describe `dataBytes` of samples in `frames` frames (every size
    // field in one write, or two where the leading chunks stand between them).
    virtual Result SetDataBytes(uint64_t dataBytes, uint64_t frames) = 0;
    // After a failure: back to the last state whose sizes the header describes.
    virtual void Restore(uint64_t validDataBytes, uint64_t frames) = 0;
    // The run expects to write `dataBytes` of samples: room may be reserved for them.
    virtual void Reserve(uint64_t /*dataBytes*/) {}
    // Ends a run that wrote what it planned (or its length limit): the file has its name
    // and closes without error.
    virtual Result Finish() = 0;
    // Ends a run that a stop cut short.
    virtual Result FinishStopped() { return Finish(); }
    // True when the run ended without its output taking the place of the existing file it
    // was to replace: that file is as it was.
    virtual bool KeptExistingFile() const { return false; }

    // Whole chunks (the input's tags, pad bytes included) that the output holds between its
    // fmt chunk and its data chunk, written once with the header: set before Create or
    // Begin. The RIFF size counts them in every layout, so the file or stream is a valid
    // WAV with them from its first block on, and a kill keeps them too.
    void SetLeadingChunks(std::vector<uint8_t> chunks) { leadingChunks_ = std::move(chunks); }

protected:
    std::vector<uint8_t> leadingChunks_;
};

// A regular file in the output's folder. A new output is written unnamed (O_TMPFILE) until
// its header is complete, then linked to the output name, which never replaces a file: a
// kill leaves nothing, or a valid WAV of the blocks so far. A file that the user agreed to
// replace stays under the name until the new output is complete and on the device; a run
// that fails or is stopped before leaves it as it was. Where the file system has no
// unnamed files (exFAT through FUSE), a hidden temporary name stands in for them, locked
// from the moment it is made; the first output in a folder there removes the temporaries
// that killed runs left (TemporaryFilesLeftBehind). The file under the name is locked for
// the whole run, the agreed one until it is replaced, so that a second run aimed at the
// same name is refused instead of writing into it.
class OutputFile : public OutputTarget {
public:
    ~OutputFile() override;

    // Creates the file in the folder of `name` and writes the header of `layout` for no
    // samples yet, with the leading chunks in it.
    Result Create(const std::string& name, const OutputLayout& layout, const OutputFormat& format);
    // Flushes the file and its folder to the device before Finish reports success, also for
    // a new output (a replacement is always flushed before it takes the name).
    void FlushWhenFinished() { flush_ = true; }
    // Gives a new file the name, or readies the replacement of `agreed`, the file the user
    // agreed to replace, if any: the new file takes its permission bits, and its owner and
    // group where it may, and takes its name in one step when Finish comes. Until then that
    // file is left as it was.
    // Refusals: OutputIsInput (the name now leads to `input`), OutputBusy (another run is
    // writing that file), OutputAppeared (a file nobody agreed to replace is there: ask).
    Result Place(const std::optional<FileId>& agreed, const std::optional<FileId>& input);

    Result Append(const uint8_t* bytes, size_t count) override;
    Result SetDataBytes(uint64_t dataBytes, uint64_t frames) override;
    void Restore(uint64_t validDataBytes, uint64_t frames) override;
    // Reserves the blocks ahead of the writes (Reservation).
    void Reserve(uint64_t dataBytes) override;
    // Gives back what was reserved and not written; a replacement takes the name now
    // (OutputNotReplaced when the agreed file cannot give it up; then it stays).
    Result Finish() override;
    // A replacement is dropped and the existing file kept; a new file keeps its blocks.
    Result FinishStopped() override;
    bool KeptExistingFile() const override { return replacing_ && !replaced_; }

private:
    // Writes the header's bytes from `from` to `to` where the file holds them.
    Result WriteHeaderPart(size_t from, size_t to);
    template <typename Make>
    Result TakeTemporaryName(Outcome failure, Make make);
    Result CreateNamedTemporary();
    Result PlaceNew();
    Result LockAgreed(const FileId& agreed, const std::optional<FileId>& input);
    Result LinkUnnamedTo(const std::string& name) const;
    Result NameTemporary();
    Result TakeAgreedPlace();
    Result Exchange();
    Result Close();
    Result WhyNameTaken(const std::optional<FileId>& input) const;
    // Flushes the folder, through folderFd_ where Place opened it: 0, or an errno.
    int FlushFolderAtEnd();
    // Where the samples start: after the header and the leading chunks.
    uint64_t SamplesStart() const { return layout_->HeaderBytes() + leadingChunks_.size(); }
    // Where the header's sizes end.
    uint64_t DescribedEnd() const { return SamplesStart() + dataBytes_; }
    void Discard();
    // The file has its name: no temporary is left.
    void Named();

    std::string name_;
    std::string temporaryName_;  // empty while unnamed, and once the file has its name
    int temporarySlot_ = -1;     // where a program ending at once finds temporaryName_
    int fd_ = -1;
    bool unnamed_ = false;  // made with O_TMPFILE and not linked yet
    bool flush_ = false;
    // The replacement of an agreed file: that file, locked through agreedFd_.
    bool replacing_ = false;
    bool replaced_ = false;
    FileId agreed_;
    std::optional<FileId> input_;
    int agreedFd_ = -1;
    int folderFd_ = -1;  // the folder Finish flushes, opened before the first sample
    const OutputLayout* layout_ = &RiffLayout();
    uint64_t dataBytes_ = 0;  // what the header describes
    uint64_t frames_ = 0;     // ... in frames
    Reservation reservation_;
    OutputLayout::HeaderBuffer header_{};
};

// A descriptor written once from its start (a pipe): the header (its leading chunks in it)
// is written first with the sizes the run plans to write, or "to the end" where the layout
// says so.
class OutputStream : public OutputTarget {
public:
    // `stop`, when given, ends a write that a signal interrupts once it is set.
    explicit OutputStream(int fd, const std::atomic<int>* stop = nullptr) : fd_(fd), stop_(stop) {}
    // Writes the header of `layout`, with the leading chunks, for the samples the run plans
    // to write.
    Result Begin(const OutputLayout& layout, const OutputFormat& format, uint64_t plannedDataBytes,
                 uint64_t plannedFrames);
    Result Append(const uint8_t* bytes, size_t count) override;
    Result SetDataBytes(uint64_t, uint64_t) override { return {}; }
    void Restore(uint64_t, uint64_t) override {}
    Result Finish() override { return {}; }

private:
    int fd_;
    const std::atomic<int>* stop_;
};
