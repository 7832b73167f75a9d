// The RIFF/WAVE header reader: walks the chunks from the start of the bytes, finds the fmt
// and data chunks, and says what it found and which lines the log shows for it. It knows
// nothing of the form; the form copies the fields and adds the lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wav/ByteSource.h"

namespace wav {

struct Header {
    // False only when the fmt search gave up: no "fmt " within its reach.
    bool fmtFound = true;

    std::string riffId;  // as logged: the four bytes up to the first zero byte
    uint32_t riffSize = 0;
    std::string formType;
    std::string firstChunkId;  // the id at offset 12
    int32_t fmtChunkSize = 0;
    // The first 20 bytes of the fmt payload as stored; zeros where the file held fewer.
    uint8_t fmtRecord[20] = {};
    uint16_t formatTag = 0;
    int16_t channels = 0;
    int32_t sampleRate = 0;
    uint32_t avgBytesPerSec = 0;
    int16_t blockAlign = 0;
    int16_t bitsPerSample = 0;

    std::string secondChunkId;
    // The size field taken for the data chunk's (the second chunk's when no data chunk
    // was identified).
    uint32_t dataSize = 0;
    // Whether a chunk was identified as the data chunk.
    bool dataChunkFound = false;
    // Where reading stopped: the first sample byte when the data chunk was identified.
    int64_t sampleStart = 0;
    // RF64: the 64-bit data size of the ds64 chunk, when there is one.
    std::optional<uint64_t> ds64DataSize;
    // The sub-format GUID of an extensible fmt chunk (payload bytes 24 to 39), when the
    // payload holds one.
    std::optional<std::array<uint8_t, 16>> subFormat;

    // The lines to log, in order.
    std::vector<std::string> lines;
};

Header ReadHeader(ByteSource& source);

// The sample bytes a header claims: the data chunk's size field, or for RF64 (size field
// 0xFFFFFFFF) the ds64 chunk's data size; none for a size field of 0 or of 0xFFFFFFFF
// without ds64, which writers of a stream of unknown length put there. The one place that
// decides what a header claims.
std::optional<uint64_t> ClaimedDataBytes(uint32_t dataSize,
                                         const std::optional<uint64_t>& ds64DataSize);
inline std::optional<uint64_t> ClaimedDataBytes(const Header& header) {
    return ClaimedDataBytes(header.dataSize, header.ds64DataSize);
}

// The number of sample bytes a conversion takes from `available` bytes after the first
// sample byte: what the header claims when it fits, otherwise everything that is there.
int64_t SampleDataBytes(const std::optional<uint64_t>& claimed, int64_t available);
inline int64_t SampleDataBytes(const Header& header, int64_t available) {
    return SampleDataBytes(ClaimedDataBytes(header), available);
}

}  // namespace wav
