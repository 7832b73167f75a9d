// The hidden temporaries (OutputName's ".NAME.s32conv-XXXXXXXX") that runs on a file system
// without unnamed files leave behind when they are killed before their output has its name.
// A run holds an exclusive flock on its temporary from the moment it makes it until the
// file has its name or is gone; a temporary whose lock is free belongs to no live run, and a
// later run in that folder removes it.
#pragma once

#include <string>

namespace temporary_files {

// Locks the temporary that this run has just made at `path` (open as `fd`, with O_EXCL) as
// its own. False when a run clearing the folder took it for one left behind before it was
// locked (that run holds it, or removed it): the caller closes `fd` and makes another. A
// file system that refuses locks at all leaves it to the caller's own lock to say so.
bool LockNewTemporary(int fd, const std::string& path);

// Removes from `folder` every regular file with a temporary's name whose lock is free and
// that holds the start of a WAV file (or nothing yet), while holding its lock; leaves every
// other file alone, and says nothing: what it cannot remove stays.
void RemoveLeftBehind(const std::string& folder);
// The same, the first time this process writes into `folder` only: a batch of outputs in
// one folder looks through it once.
void RemoveLeftBehindOnce(const std::string& folder);

}  // namespace temporary_files
