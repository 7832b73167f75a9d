// A change of sample rate as one more byte source for the block loop: it reads packed
// little-endian PCM (2, 3 or 4 bytes a sample, any number of channels) from another byte
// source, front to back, resamples it with libsoxr at its very-high-quality setting, and
// presents the result as packed 32-bit samples at the new rate, frame after frame from
// offset 0. Samples past full scale are clipped, never wrapped; digital silence stays
// zeros. The output starts at the input's first instant (soxr takes its filter's delay out)
// and ends with the filter's tail flushed: ResampledFrames says exactly how many frames
// come out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wav/ByteSource.h"

struct soxr;

namespace media {

// The frames that `inFrames` frames at `inRate` become at `outRate`: the input's duration
// at the new rate, rounded half up (inFrames * outRate / inRate + 1/2, in whole frames),
// computed exactly. Saturates at INT64_MAX rather than overflow.
int64_t ResampledFrames(int64_t inFrames, int32_t inRate, int32_t outRate);

// The samples a resampler reads: where they are in their source and what they are.
struct ResamplerInput {
    int channels = 0;
    int sampleBytes = 0;  // 2, 3 or 4
    int32_t rate = 0;
    int64_t start = 0;  // the source's offset of the first sample
    // The sample bytes there are; -1 to read until the source ends. A last frame that is
    // not whole is left out.
    int64_t bytes = -1;

    int64_t FrameBytes() const { return int64_t{channels} * sampleBytes; }
};

class Resampler : public wav::ByteSource {
public:
    // The bytes of one output sample.
    static constexpr int kOutputSampleBytes = 4;

    // A resampler of `input`'s samples in `source` (which must outlive it) to `outRate`;
    // nullptr with soxr's words (or ours, for a frame it does not take) in `error`.
    static std::unique_ptr<Resampler> Create(wav::ByteSource& source, const ResamplerInput& input,
                                             int32_t outRate, std::string& error);
    ~Resampler() override;
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Reads on from where the last read ended; a read anywhere else fails with ESPIPE. Any
    // count of bytes, frames split or not. -1 when the source's read failed (errno as it
    // left it, also after some bytes) or soxr did (EIO); once failed, every read fails
    // the same way.
    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override;
    // The bytes the output holds when the input's length is known (ResampledFrames of its
    // whole frames); otherwise it is taken to hold as many as it brings, like a stream.
    int64_t LengthUpTo(int64_t limit) override;

    // The output's frames when the input's length is known, else -1.
    int64_t PlannedFrames() const;

private:
    Resampler(wav::ByteSource& source, const ResamplerInput& input, int32_t outRate);

    // Reads the next chunk of input and resamples it into pending_; once the input ends,
    // flushes the filter. False on a failure (failedErrno_ set).
    bool Produce();
    // Reads up to `frames` whole frames of input as 32-bit samples into inSamples_; the
    // frames read, -1 on a failure.
    int64_t ReadInput(int64_t frames);
    // Resamples `frames` frames of `samples` and appends the output to pending_, never
    // past the output's end once that is known. False on a failure (failedErrno_ set).
    bool Resample(const int32_t* samples, int64_t frames);
    bool Fail(int error);

    wav::ByteSource& source_;
    const ResamplerInput input_;
    const int32_t outRate_;
    soxr* soxr_ = nullptr;
    int64_t chunkFrames_ = 0;  // the input frames one step reads

    int64_t inBytesRead_ = 0;
    int64_t inFrames_ = 0;    // the whole input frames read so far
    int64_t outFrames_ = 0;   // the output frames made so far
    int64_t endFrames_ = -1;  // the output's frames, once known
    bool inputEnded_ = false;
    bool flushed_ = false;
    int failedErrno_ = 0;

    int64_t position_ = 0;            // the output bytes read so far
    std::vector<uint8_t> pending_;    // output made and not yet read
    size_t pendingUsed_ = 0;          // of pending_, the bytes already read
    std::vector<uint8_t> raw_;        // one chunk of input as the source gives it
    std::vector<int32_t> inSamples_;  // the same as 32-bit samples
    std::vector<int32_t> silence_;    // one chunk of zeros, for the flush
    std::vector<double> outSamples_;  // what soxr gives for a chunk
    std::vector<int32_t> outClipped_;
};

}  // namespace media
