// The run-time's descriptor calls as the form uses them, with the behaviour it relies on:
// a directory is not a file that can be opened for reading, interrupted calls are resumed,
// and a fixed-size read leaves zeros where the file delivered nothing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

// Inputs can exceed 2 GiB on every target: the build defines _FILE_OFFSET_BITS=64.
static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit (_FILE_OFFSET_BITS=64)");

// Text and binary mode are the same here.
#ifndef O_BINARY
#define O_BINARY 0
#endif

// open(path, O_RDONLY | O_BINARY), but -1 (errno EISDIR) for a directory.
int OpenForReading(const std::string& path);
// fopen(path, "rt"), but null (errno EISDIR) for a directory.
FILE* OpenTextForReading(const std::string& path);

// Reads until `count` bytes, the end of the file, or an error; returns the bytes read, or -1
// when an error came before any byte.
ssize_t ReadFully(int fd, void* buffer, size_t count);
// Clears `count` bytes at `buffer`, then reads into it without judging the count.
void ReadFixed(int fd, void* buffer, size_t count);
// True when all `count` bytes were written.
bool WriteFully(int fd, const void* buffer, size_t count);

// True when both names lead to the same existing file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);
// True when `path` names the file open on `fd`.
bool NamesOpenFile(const std::string& path, int fd);
