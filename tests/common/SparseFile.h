// Inputs over 2 GiB that cost no disk space: a file of a given length that is a hole except
// for the pieces written at their offsets. Shared by the form and the CLI tests.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

// Every target is built with 64-bit file offsets; without them a 32-bit target could
// neither make nor read these files.
static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit (_FILE_OFFSET_BITS=64)");

struct FilePiece {
    int64_t offset;
    std::vector<uint8_t> bytes;
};

// Creates or replaces `path` as a file of `length` bytes that holds `pieces`; false when the
// system refused any step. The caller removes the file.
inline bool WriteSparseFile(const std::string& path, int64_t length,
                            const std::vector<FilePiece>& pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, length) == 0;
    for (const FilePiece& piece : pieces)
        ok = ok && ::pwrite(fd, piece.bytes.data(), piece.bytes.size(), piece.offset) ==
                       static_cast<ssize_t>(piece.bytes.size());
    return ::close(fd) == 0 && ok;
}
