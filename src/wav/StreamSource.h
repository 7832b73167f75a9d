// The bytes of a stream (standard input, a pipe) as a byte source: what the header reader
// looks at is kept in memory, so that it can be read again and scanned back; the samples
// after it pass straight through, block by block, and are not kept.
#pragma once

#include <vector>

#include "wav/ByteSource.h"

namespace wav {

class StreamSource : public ByteSource {
public:
    explicit StreamSource(int fd) : fd_(fd) {}
    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override;
    int64_t LengthUpTo(int64_t limit) override;

    // The header reader keeps at most this much of the stream.
    static constexpr int64_t kMaxKept = 64 << 20;

private:
    // Reads until `count` bytes or the end; -1 on an error.
    ssize_t ReadAll(uint8_t* buffer, size_t count);
    // Keeps reading until `length` bytes are kept, the stream ends, or the cap is reached.
    // False when a stop ended the read (the stream is given up then).
    bool KeepUpTo(int64_t length);

    int fd_;
    std::vector<uint8_t> kept_;  // the stream's first bytes
    int64_t position_ = 0;       // bytes taken from the stream so far
    bool passing_ = false;       // reads go straight through from now on
    bool ended_ = false;
};

}  // namespace wav
