// Where the header reader gets its bytes from: positional reads over a file or a stream,
// so that the reader itself is a pure function of the bytes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace wav {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `count` bytes at `offset`; fewer at the end of the bytes, -1 on an error
    // (also when some bytes came before it).
    virtual ssize_t ReadAt(int64_t offset, void* buffer, size_t count) = 0;
    // min(limit, the number of bytes the source holds).
    virtual int64_t LengthUpTo(int64_t limit) = 0;

    bool Reaches(int64_t length) { return LengthUpTo(length) >= length; }

    // While `*stop` is non-zero, a read that a signal interrupts gives up: ReadAt returns -1
    // with errno EINTR, so that a stop reaches a read blocked on a stalled pipe. Otherwise
    // (and without a flag) an interrupted read is resumed. The flag is atomic, as a signal
    // handler on another thread may set it.
    void SetStopRequest(const std::atomic<int>* stop) { stop_ = stop; }

protected:
    // Whether a read that failed with EINTR is to be tried again.
    bool ResumeAfterInterrupt() const { return stop_ == nullptr || stop_->load() == 0; }

private:
    const std::atomic<int>* stop_ = nullptr;
};

// The bytes of an open regular file, read with pread; the descriptor stays the caller's.
class FileSource : public ByteSource {
public:
    explicit FileSource(int fd) : fd_(fd) {}
    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override;
    int64_t LengthUpTo(int64_t limit) override;

private:
    int fd_;
};

// Bytes held in memory (tests, fuzzing).
class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override;
    int64_t LengthUpTo(int64_t limit) override {
        return limit < static_cast<int64_t>(size_) ? limit : static_cast<int64_t>(size_);
    }

private:
    const uint8_t* bytes_;
    size_t size_;
};

}  // namespace wav
