#include "wav/ByteSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wav {

ssize_t FileSource::ReadAt(int64_t offset, void* buffer, size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, bytes + done, count - done, offset + done);
        if (got < 0 && errno == EINTR && ResumeAfterInterrupt()) continue;
        if (got < 0) return -1;  // also after some bytes: a bad sector is no end of file
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

int64_t FileSource::LengthUpTo(int64_t limit) {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return 0;
    return std::min<int64_t>(limit, info.st_size);
}

ssize_t MemorySource::ReadAt(int64_t offset, void* buffer, size_t count) {
    if (offset < 0 || offset >= static_cast<int64_t>(size_)) return 0;
    const size_t n = std::min(count, size_ - static_cast<size_t>(offset));
    std::memcpy(buffer, bytes_ + offset, n);
    return static_cast<ssize_t>(n);
}

}  // namespace wav
