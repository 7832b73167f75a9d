#include "media/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "media/SamplePacking.h"

namespace media {
namespace {

// The samples one step resamples, of input or of output whichever is more, so that the
// buffers stay the same size for any length: 64 KiB of 32-bit samples, as fast as a block's
// 256 KiB (bench/resample.sh's input) with 1.6 MB less at the peak.
constexpr int64_t kStepSamples = 16384;

// The zeros the flush may feed past the input before it gives up on soxr: far more than
// any filter of its very-high-quality setting holds.
constexpr int64_t kMaxFlushFrames = int64_t{1} << 24;

int32_t WidenedSample(const uint8_t* p, int sampleBytes) {
    uint32_t v = 0;
    for (int i = 0; i < sampleBytes; ++i) v |= uint32_t{p[i]} << (8 * (4 - sampleBytes + i));
    return static_cast<int32_t>(v);
}

}  // namespace

int64_t ResampledFrames(int64_t inFrames, int32_t inRate, int32_t outRate) {
    if (inFrames <= 0 || inRate <= 0 || outRate <= 0) return 0;
    // inFrames = q * inRate + r: q whole seconds give q * outRate frames; the rest r * outRate
    // / inRate, rounded half up, fits 64 bits as r < inRate < 2^31.
    const int64_t q = inFrames / inRate;
    const int64_t r = inFrames % inRate;
    const int64_t rest = (2 * r * outRate + inRate) / (2 * int64_t{inRate});
    if (q > (INT64_MAX - rest) / outRate) return INT64_MAX;
    return q * outRate + rest;
}

Resampler::Resampler(wav::ByteSource& source, const ResamplerInput& input, int32_t outRate)
    : source_(source), input_(input), outRate_(outRate) {}

Resampler::~Resampler() {
    if (soxr_) soxr_delete(soxr_);
}

std::unique_ptr<Resampler> Resampler::Create(wav::ByteSource& source, const ResamplerInput& input,
                                             int32_t outRate, std::string& error) {
    if (input.channels < 1 || input.sampleBytes < 2 || input.sampleBytes > 4 || input.rate <= 0 ||
        outRate <= 0) {
        error = "no resampling of " + std::to_string(input.channels) + " channels of " +
                std::to_string(input.sampleBytes) + "-byte samples from " +
                std::to_string(input.rate) + " Hz to " + std::to_string(outRate) + " Hz";
        return nullptr;
    }
    std::unique_ptr<Resampler> resampler(new Resampler(source, input, outRate));
    // 32-bit integers in (every width widened to them), doubles out, which this clips and
    // rounds itself; soxr's own threads (OpenMP, one per channel) gain nothing over one at
    // these rates: the block loop's read-ahead thread runs the resampler beside the writes.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT32_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t failed = nullptr;
    resampler->soxr_ = soxr_create(input.rate, outRate, static_cast<unsigned>(input.channels),
                                   &failed, &io, &quality, &runtime);
    if (failed != nullptr || resampler->soxr_ == nullptr) {
        error = std::string("the resampler cannot start: ") + soxr_strerror(failed);
        return nullptr;
    }
    // One step's input and output both within kStepSamples samples.
    const double ratio = static_cast<double>(outRate) / input.rate;
    const int64_t frames = kStepSamples / input.channels;
    resampler->chunkFrames_ =
        std::max<int64_t>(1, ratio > 1 ? static_cast<int64_t>(frames / std::ceil(ratio)) : frames);
    return resampler;
}

int64_t Resampler::PlannedFrames() const {
    if (input_.bytes < 0) return -1;
    return ResampledFrames(input_.bytes / input_.FrameBytes(), input_.rate, outRate_);
}

int64_t Resampler::LengthUpTo(int64_t limit) {
    const int64_t frames = PlannedFrames();
    if (frames < 0) return limit;
    const int64_t frameBytes = int64_t{input_.channels} * kOutputSampleBytes;
    return frames > limit / frameBytes ? limit : std::min(limit, frames * frameBytes);
}

bool Resampler::Fail(int error) {
    failedErrno_ = error;
    errno = error;
    return false;
}

ssize_t Resampler::ReadAt(int64_t offset, void* buffer, size_t count) {
    if (failedErrno_ != 0) {
        errno = failedErrno_;
        return -1;
    }
    if (offset != position_) {
        errno = ESPIPE;
        return -1;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (pendingUsed_ == pending_.size()) {
            if (flushed_) break;
            pending_.clear();
            pendingUsed_ = 0;
            if (!Produce()) return -1;
            continue;
        }
        const size_t n = std::min(count - done, pending_.size() - pendingUsed_);
        std::memcpy(out + done, pending_.data() + pendingUsed_, n);
        pendingUsed_ += n;
        done += n;
    }
    position_ += static_cast<int64_t>(done);
    return static_cast<ssize_t>(done);
}

int64_t Resampler::ReadInput(int64_t frames) {
    const int64_t frameBytes = input_.FrameBytes();
    int64_t want = frames * frameBytes;
    if (input_.bytes >= 0) want = std::min(want, input_.bytes - inBytesRead_);
    want -= want % frameBytes;
    raw_.resize(static_cast<size_t>(want));
    const ssize_t got =
        want > 0 ? source_.ReadAt(input_.start + inBytesRead_, raw_.data(), raw_.size()) : 0;
    if (got < 0) return -1;
    inBytesRead_ += got;
    // The source gives fewer bytes only at its end, where a frame that is not whole is left
    // out.
    if (got < want || (input_.bytes >= 0 && inBytesRead_ + frameBytes > input_.bytes))
        inputEnded_ = true;
    const int64_t whole = got / frameBytes;
    const size_t samples = static_cast<size_t>(whole * input_.channels);
    inSamples_.resize(samples);
    for (size_t i = 0; i < samples; ++i)
        inSamples_[i] = WidenedSample(raw_.data() + i * input_.sampleBytes, input_.sampleBytes);
    return whole;
}

bool Resampler::Resample(const int32_t* samples, int64_t frames) {
    const auto channels = static_cast<size_t>(input_.channels);
    const double ratio = static_cast<double>(outRate_) / input_.rate;
    const auto room = static_cast<size_t>(std::ceil(static_cast<double>(frames) * ratio)) + 16;
    outSamples_.resize(room * channels);
    size_t used = 0;
    for (;;) {
        size_t taken = 0;
        size_t made = 0;
        if (soxr_process(soxr_, samples + used * channels, static_cast<size_t>(frames) - used,
                         &taken, outSamples_.data(), room, &made) != nullptr)
            return Fail(EIO);
        used += taken;
        // Never past the output's end, once that is known: the flush feeds silence until it
        // is reached and leaves the rest.
        if (endFrames_ >= 0)
            made = static_cast<size_t>(
                std::min<int64_t>(static_cast<int64_t>(made), endFrames_ - outFrames_));
        outClipped_.resize(made * channels);
        ClipToS32(outSamples_.data(), made * channels, outClipped_.data());
        const size_t at = pending_.size();
        pending_.resize(at + made * channels * kOutputSampleBytes);
        PackS32(outClipped_.data(), made * channels, pending_.data() + at);
        outFrames_ += static_cast<int64_t>(made);
        if (used == static_cast<size_t>(frames) && made < room) return true;
    }
}

bool Resampler::Produce() {
    if (!inputEnded_) {
        const int64_t frames = ReadInput(chunkFrames_);
        if (frames < 0) return Fail(errno);
        inFrames_ += frames;
        if (frames > 0 && !Resample(inSamples_.data(), frames)) return false;
        if (!inputEnded_) return true;
        endFrames_ = ResampledFrames(inFrames_, input_.rate, outRate_);
    }
    // The filter's tail: the response to silence after the input, up to the output's end.
    silence_.assign(static_cast<size_t>(chunkFrames_ * input_.channels), 0);
    for (int64_t fed = 0; outFrames_ < endFrames_; fed += chunkFrames_) {
        if (fed > kMaxFlushFrames) return Fail(EIO);
        if (!Resample(silence_.data(), chunkFrames_)) return false;
    }
    flushed_ = true;
    return true;
}

}  // namespace media
