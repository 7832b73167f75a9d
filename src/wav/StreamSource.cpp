#include "wav/StreamSource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wav {

namespace {

// Reads this much or more straight through once it comes at the stream's position.
constexpr size_t kPassThroughBytes = 65536;

}  // namespace

ssize_t StreamSource::ReadAll(uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd_, buffer + done, count - done);
        if (got < 0 && errno == EINTR && ResumeAfterInterrupt()) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool StreamSource::KeepUpTo(int64_t length) {
    length = std::min(length, kMaxKept);
    while (!ended_ && !passing_ && static_cast<int64_t>(kept_.size()) < length) {
        const size_t old = kept_.size();
        kept_.resize(static_cast<size_t>(length));
        const ssize_t got = ReadAll(kept_.data() + old, kept_.size() - old);
        const bool stopped = got < 0 && errno == EINTR;  // ReadAll resumes it otherwise
        kept_.resize(old + static_cast<size_t>(std::max<ssize_t>(got, 0)));
        position_ = static_cast<int64_t>(kept_.size());
        if (got <= 0 || kept_.size() < static_cast<size_t>(length)) ended_ = true;
        if (stopped) return false;
    }
    return true;
}

ssize_t StreamSource::ReadAt(int64_t offset, void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    const auto kept = static_cast<int64_t>(kept_.size());
    if (offset < kept) {
        done = std::min(count, static_cast<size_t>(kept - offset));
        std::memcpy(out, kept_.data() + offset, done);
        offset += static_cast<int64_t>(done);
    }
    if (done == count) return static_cast<ssize_t>(done);
    if (offset == position_ && (passing_ || count - done >= kPassThroughBytes)) {
        passing_ = true;
        const ssize_t got = ReadAll(out + done, count - done);
        if (got < 0) return -1;
        position_ += got;
        return static_cast<ssize_t>(done) + got;
    }
    if (passing_) {
        errno = ESPIPE;  // behind or ahead of the stream: it cannot go back
        return -1;
    }
    if (!KeepUpTo(offset + static_cast<int64_t>(count - done))) {
        errno = EINTR;
        return -1;
    }
    const auto nowKept = static_cast<int64_t>(kept_.size());
    if (offset >= nowKept) return static_cast<ssize_t>(done);  // the end, or the cap
    const size_t more = std::min(count - done, static_cast<size_t>(nowKept - offset));
    std::memcpy(out + done, kept_.data() + offset, more);
    return static_cast<ssize_t>(done + more);
}

int64_t StreamSource::LengthUpTo(int64_t limit) {
    if (passing_) return limit;  // not known any more; only sequential reads remain
    KeepUpTo(limit);
    return std::min(limit, static_cast<int64_t>(kept_.size()));
}

}  // namespace wav
