// Where a conversion writes its WAV file: a file that appears under its name only with a
// complete header, or a stream (standard output) that gets its header once.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "conv/OutputHeader.h"
#include "run/Outcome.h"

// Which file a name leads to. The change time tells a file from a new one that got the
// number of a removed one.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t changed = 0;  // ctime in nanoseconds
    bool operator==(const FileId&) const = default;
    bool SameInode(const std::optional<FileId>& other) const {
        return other && device == other->device && inode == other->inode;
    }
};

std::optional<FileId> IdOfOpenFile(int fd);

// What an output name holds before the run.
struct ExistingOutput {
    bool exists = false;
    bool regular = false;
    FileId id;
};
ExistingOutput InspectOutputName(const std::string& name);
// True when a run of this program is writing the file at `name` (it holds the file's lock).
bool OutputInUse(const std::string& name);

class OutputTarget {
public:
    virtual ~OutputTarget() = default;
    // Appends the samples of one block.
    virtual StepResult Append(const uint8_t* bytes, size_t count) = 0;
    // Makes the header describe `dataBytes` of samples (both size fields in one write).
    virtual StepResult SetDataBytes(uint32_t dataBytes) = 0;
    // After a failure: back to the last state whose sizes the header describes.
    virtual void Restore(uint32_t validDataBytes) = 0;
    // Ends the run: the file still has its name, and closes without error.
    virtual StepResult Finish() = 0;
};

// A regular file in the output's folder. It is written under a temporary name until its
// header is complete, then given the output name without ever replacing a file that the
// user did not agree to replace, and it is locked for the whole run, so that a second run
// aimed at the same name is refused instead of writing into it.
class OutputFile : public OutputTarget {
public:
    ~OutputFile() override;

    // Creates the temporary file next to `name` and writes `header`.
    StepResult Create(const std::string& name, const conv::OutputHeaderBytes& header);
    // Gives the file the name. `agreed` is the file the user agreed to replace, if any.
    // Refusals: OutputIsInput (the name now leads to `input`), OutputBusy (another run is
    // writing that file), OutputAppeared (a file nobody agreed to replace is there: ask).
    StepResult Place(const std::optional<FileId>& agreed, const std::optional<FileId>& input);

    StepResult Append(const uint8_t* bytes, size_t count) override;
    StepResult SetDataBytes(uint32_t dataBytes) override;
    void Restore(uint32_t validDataBytes) override;
    StepResult Finish() override;

private:
    StepResult PlaceNew();
    StepResult Replace(const FileId& agreed, const std::optional<FileId>& input);
    StepResult Existing(const std::optional<FileId>& input) const;
    // The file has its name: no temporary is left.
    void Named();

    std::string name_;
    std::string temporaryName_;  // empty once the file has its name
    int temporarySlot_ = -1;     // where a program ending at once finds temporaryName_
    int fd_ = -1;
    conv::OutputHeaderBytes header_{};
};

// A descriptor that cannot seek (a pipe): the header is written once with the sizes the
// run plans to write.
class OutputStream : public OutputTarget {
public:
    explicit OutputStream(int fd) : fd_(fd) {}
    StepResult Begin(const conv::OutputHeaderBytes& header);
    StepResult Append(const uint8_t* bytes, size_t count) override;
    StepResult SetDataBytes(uint32_t) override { return {}; }
    void Restore(uint32_t) override {}
    StepResult Finish() override { return {}; }

private:
    int fd_;
};
