// Packed PCM samples from another source presented as the bytes of a WAV file, so that the
// header reader, the tag finder and the block loop take them as they take a WAV file's: a
// header written here (RIFF; RF64 with its ds64 chunk when the samples pass what RIFF's
// 32-bit sizes describe; sizes that say "to the end" when their length is not known), the
// chunks given between the fmt and the data chunk, then the samples (and the pad byte after
// an odd number of them).
#pragma once

#include <cstdint>
#include <vector>

#include "wav/ByteSource.h"

namespace wav {

// The samples: packed little-endian signed integers, frame after frame.
struct PresentedFormat {
    int16_t channels = 0;
    int32_t rate = 0;
    int sampleBytes = 0;  // 2, 3 or 4

    int64_t FrameBytes() const { return int64_t{channels} * sampleBytes; }
};

// Whole chunks (id, size, payload and pad byte) that stand in `source` from `offset` on.
struct ChunkExtent {
    ByteSource* source = nullptr;
    int64_t offset = 0;
    uint64_t bytes = 0;
};

class PresentedWav : public ByteSource {
public:
    // `samples` holds the samples from its offset 0 on, `sampleBytes` of them, or -1 when
    // their length is known only at their end (the header then claims no length, as a
    // stream's writer does). `chunks` stand between fmt and data, in their order. Every
    // source must outlive this one. The fmt chunk describes `format` as plain PCM, whose
    // block align must fit its 16 bits (HoldsFrames).
    PresentedWav(ByteSource& samples, const PresentedFormat& format, int64_t sampleBytes,
                 std::vector<ChunkExtent> chunks);

    // Whether a fmt chunk can describe frames of `format`: its block align is 16 bits.
    static bool HoldsFrames(const PresentedFormat& format);

    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override;
    int64_t LengthUpTo(int64_t limit) override;

    // Where the first sample byte stands.
    int64_t SampleStart() const { return sampleStart_; }

private:
    // A stretch of the presented bytes, read from `source` at `sourceOffset` on.
    struct Piece {
        int64_t start = 0;
        int64_t length = 0;  // -1: to the end of the source
        ByteSource* source = nullptr;
        int64_t sourceOffset = 0;
    };
    void Append(ByteSource& source, int64_t sourceOffset, int64_t length);

    ByteSource& samples_;
    int64_t sampleBytes_;
    std::vector<uint8_t> head_;      // RIFF or RF64 with ds64, and the fmt chunk
    std::vector<uint8_t> dataHead_;  // the data chunk's id and size
    MemorySource headSource_;
    MemorySource dataHeadSource_;
    MemorySource padSource_;
    std::vector<Piece> pieces_;
    int64_t sampleStart_ = 0;
};

}  // namespace wav
