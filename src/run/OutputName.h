// Every rule about the output's name: the default name an input proposes, the name under a
// chosen folder, the temporary name a new output is written under, which file a name leads
// to, and what a chosen name holds (nothing, the input, no regular file, a dangling link, a
// file another run is writing, or a file that may go with the user's Yes). The form, the
// conversion driver and the command line ask here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "run/Outcome.h"

// A path cut after its last '/': the folder with that '/' (empty for none) and the name.
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts SplitPath(const std::string& path);

// The input path without its last four bytes, followed by "_32bit_4ch.wav": the window's one
// default for both conversions. The cut stays within the file name, never reaching into the
// folder part. A UTF-8 character goes as a whole only when the cut really splits one (its
// lead byte before the cut, the rest of a valid sequence after it); every other byte before
// the cut stays, whatever encoding the name is in.
std::string DefaultOutputName(const std::string& input);

// A default that says which conversion the output holds, after the same cut:
// "_32bit.wav" for the same channels, "_32bit_4ch.wav" for four (the command line's).
enum class OutputHolds { SameChannels, FourChannels };
std::string DefaultOutputName(const std::string& input, OutputHolds holds);

// The default output name's file name in `folder` (the command line's -d).
std::string OutputNameInFolder(const std::string& folder, const std::string& defaultName);

// A hidden name beside `name`, ".NAME.s32conv-" and `salt` in eight hex digits: a new
// output is written there until its header is complete. Where that would pass `nameMax`
// bytes (the folder's NAME_MAX), NAME is cut short, never inside a UTF-8 character; the
// salt keeps the name unique.
std::string TemporaryOutputName(const std::string& name, uint32_t salt, size_t nameMax = 255);
// Whether `fileName` (a name without its folder) has the form of such a name.
bool IsTemporaryOutputName(const std::string& fileName);
// The longest file name that the folder of `name` takes, in bytes.
size_t NameMaxBeside(const std::string& name);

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
std::optional<FileId> IdOfName(const std::string& name);
std::optional<FileId> IdOfOpenFile(int fd);

// The place a name stands for: its folder (the file that folder is, however it is spelt:
// "./out", "out//", a link to it) and the last part of the name. Two names with one place
// name one file. None where the folder cannot be looked at: nothing can be created there.
struct NamePlace {
    dev_t device = 0;
    ino_t folder = 0;
    std::string name;
    bool operator==(const NamePlace&) const = default;
};
std::optional<NamePlace> PlaceOfName(const std::string& name);

// False when the file at `name` cannot give up its name to another: the folder is sticky
// and neither the file nor the folder is this user's (nor is the user root).
bool NameCanBeTakenFrom(const std::string& name);

// True when a run of this program is writing the file at `name` (it holds the file's lock).
bool OutputInUse(const std::string& name);

// When a name is judged. As the user chooses it with (2), a folder or a symbolic link that
// leads nowhere counts as no file: there is nothing to delete, and the conversion refuses
// it. As a conversion creates its output, a folder is no regular file, and a dangling link
// is left as it is rather than followed or replaced.
enum class NameJudged { WhenChosen, WhenCreated };

struct OutputNameJudgement {
    // Done when the name may be used; else OutputIsInput, OutputNotRegular,
    // OutputDanglingLink (when created) or OutputBusy.
    Outcome outcome = Outcome::Done;
    // The regular file under a name that may be used: it goes only with the user's Yes.
    std::optional<FileId> existing;
};
// What `name` holds, against `input`, the file the run reads (none for a stream).
OutputNameJudgement JudgeOutputName(const std::string& name, const std::optional<FileId>& input,
                                    NameJudged when);
