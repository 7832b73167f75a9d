// Opening an input and writing a whole buffer through descriptors, with the behaviour a
// conversion relies on: only regular files are inputs (a FIFO or a device is refused
// without blocking, a directory is not a file that can be opened), and interrupted calls
// are resumed.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>

// Inputs can exceed 2 GiB on every target: the build defines _FILE_OFFSET_BITS=64.
static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit (_FILE_OFFSET_BITS=64)");

// Text and binary mode are the same here.
#ifndef O_BINARY
#define O_BINARY 0
#endif

// An input as the form opens it.
struct OpenedInput {
    int fd = -1;
    int error = 0;            // errno when fd is -1
    bool notRegular = false;  // it opened, but is a FIFO, socket or device
};

// open(path, O_RDONLY | O_BINARY) of a regular file; a directory fails with EISDIR.
OpenedInput OpenForReading(const std::string& path);
// fopen(path, "rt") of a regular file, with the same refusals; null on failure.
FILE* OpenTextForReading(const std::string& path, OpenedInput& how);

// True when all `count` bytes were written. A write that a signal interrupts is resumed,
// unless `stop` is set by then: it fails with EINTR (a stop must end a write blocked on a
// pipe that nobody drains).
bool WriteFully(int fd, const void* buffer, size_t count, const std::atomic<int>* stop = nullptr);

// Flushes the file's data (and the size that reaches it) to the device: 0, or an errno.
int FlushData(int fd);
// Opens the folder of the file `name` for FlushFolder: its descriptor, or -1 with errno.
int OpenFolderOf(const std::string& name);
// Flushes the folder open at `folder` (the entries: a name linked, renamed or removed) to
// the device: 0, or an errno. A folder that cannot be flushed (some FUSE file systems
// refuse fsync on one) counts as flushed.
int FlushFolder(int folder);
// The same for the folder of the file `name`, opened for it: 0, or an errno.
int FlushFolderOf(const std::string& name);
