// Every rule about the output's name: the default name an input proposes, the name under a
// chosen folder, the temporary name a new output is written under, and what a chosen name
// holds (nothing, the input, no regular file, a file another run is writing, or a file that
// may go with the user's Yes). The form, the conversion driver and the command line ask here.
#pragma once

#include <sys/types.h>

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

// The input path without its last four bytes, followed by "_32bit_4ch.wav". The cut stays
// within the file name, never reaching into the folder part, and a UTF-8 character that it
// would split goes as a whole.
std::string DefaultOutputName(const std::string& input);

// The default output name's file name in `folder` (the command line's -d).
std::string OutputNameInFolder(const std::string& folder, const std::string& defaultName);

// A hidden name beside `name`, ".NAME.s32conv-" and `salt` in eight hex digits: a new
// output is written there until its header is complete.
std::string TemporaryOutputName(const std::string& name, uint32_t salt);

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

// True when a run of this program is writing the file at `name` (it holds the file's lock).
bool OutputInUse(const std::string& name);

// When a name is judged. As the user chooses it with (2), a folder counts as no file: there
// is nothing to delete, and the conversion refuses it. As a conversion creates its output,
// a folder is no regular file.
enum class NameJudged { WhenChosen, WhenCreated };

struct OutputNameJudgement {
    // Done when the name may be used; else OutputIsInput, OutputNotRegular or OutputBusy.
    Outcome outcome = Outcome::Done;
    // The regular file under a name that may be used: it goes only with the user's Yes.
    std::optional<FileId> existing;
};
// What `name` holds, against `input`, the file the run reads (none for a stream).
OutputNameJudgement JudgeOutputName(const std::string& name, const std::optional<FileId>& input,
                                    NameJudged when);
