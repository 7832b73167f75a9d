#include "run/RunPlan.h"

#include <sys/stat.h>

#include <algorithm>

#include "media/Resampler.h"
#include "wav/HeaderReader.h"

int64_t BytesAfter(int fd, int64_t start) {
    if (fd < 0) return kUnknownLength;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    return std::max<int64_t>(0, info.st_size - start);
}

OutputSink SinkOf(int fd) {
    if (fd < 0) return OutputSink::File;
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? OutputSink::RegularStream
                                                            : OutputSink::Pipe;
}

int64_t RunPlan::BytesToConvert() const {
    // Compared in blocks, so that a limit of any size cannot overflow the bytes.
    if (limitFrames <= 0) return bytesLeft;
    const int64_t blocks = limitFrames / framesPerBlock + 1;
    return blocks <= bytesLeft / blockReadBytes ? blocks * blockReadBytes : bytesLeft;
}

int64_t RunPlan::PlannedDataBytes() const {
    const int64_t bytes = BytesToConvert();
    if (bytes >= kUnknownLength) return INT64_MAX;
    return kind.OutputBytes(bytes);
}

uint64_t RunPlan::PlannedFileBytes() const {
    return layout->HeaderBytes() + leadingChunkBytes + static_cast<uint64_t>(PlannedDataBytes());
}

int64_t RunPlan::ReadBytesOf(int64_t inputBytes) const {
    if (!resampled || inputBytes < 0 || inputBytes >= kUnknownLength) return inputBytes;
    const int64_t frames =
        media::ResampledFrames(inputBytes / resampled->frame.Bytes(), resampled->rate, format.freq);
    const int64_t frameBytes = kind.Input().Bytes();
    return frames < kUnknownLength / frameBytes ? frames * frameBytes : kUnknownLength;
}

namespace {

// The plan of `bound` (a kind bound to the frame that the block loop reads, which the
// conversions take) over samples at `rate` from `sampleDataStart`, of which a header
// claimed `claimed` bytes.
Result PlanFrames(const ConversionKind& bound, int32_t rate, int64_t sampleDataStart,
                  const std::optional<uint64_t>& claimed, int64_t available, int64_t frameLimit,
                  RunPlan& plan, PastRiff pastRiff, OutputSink sink, uint64_t leadingChunkBytes) {
    plan.kind = bound;
    plan.leadingChunkBytes = leadingChunkBytes;
    const InputFrame& frame = plan.kind.Input();
    plan.format = {plan.kind.OutChannels(), rate};
    plan.sampleDataStart = sampleDataStart;
    plan.limitFrames = frameLimit;
    plan.lengthKnown = available != kUnknownLength;

    plan.bytesLeft = wav::SampleDataBytes(claimed, available);
    plan.claimedBytes = claimed ? static_cast<int64_t>(*claimed) : -1;

    plan.framesPerBlock = plan.kind.FramesPerBlock();
    plan.blockReadBytes = static_cast<int>(plan.framesPerBlock * frame.Bytes());
    plan.layout = &RiffLayout();
    // What RIFF's sizes leave for the samples besides the leading chunks.
    const auto maxRiff = static_cast<int64_t>(
        kMaxRiffDataBytes - std::min<uint64_t>(leadingChunkBytes, kMaxRiffDataBytes));
    // Compared in frames: the output bytes of a stream's unknown length would overflow.
    const int64_t outFrameBytes = plan.kind.OutputBytes(frame.Bytes());
    if (plan.BytesToConvert() / frame.Bytes() <= maxRiff / outFrameBytes) return {};
    const bool stream = available == kUnknownLength;
    if (pastRiff == PastRiff::Refuse) {
        if (!stream) return {Outcome::OutputTooLarge};
        // A stream's header is no length to plan on (a pipe's writer leaves a guess there,
        // often near 2 GiB): it is converted as far as a RIFF file can describe, which is
        // less than the limit lets through.
        const int64_t perBlock = plan.kind.OutputBytes(plan.blockReadBytes);
        plan.bytesLeft = maxRiff / perBlock * plan.blockReadBytes;
        plan.cutWhereRiffEnds = true;
        return {};
    }
    // A header written once says "to the end" where its sizes cannot be known or do not
    // fit: RF64 only for a regular file whose length is known.
    const bool toTheEnd = sink == OutputSink::Pipe || (sink == OutputSink::RegularStream && stream);
    if (toTheEnd || pastRiff == PastRiff::Open)
        plan.layout = &OpenRiffLayout();
    else
        plan.layout = stream ? &GrowingLayout() : &Rf64Layout();
    return {};
}

// Plans `kind` over the input's samples as `shape` asks: in the input's frame at its rate,
// or resampled to 32-bit samples at another rate, every length in the resampler's bytes.
Result PlanShaped(const ConversionKind& kind, const InputFrame& frame, int32_t rate,
                  int64_t sampleDataStart, const std::optional<uint64_t>& claimed,
                  int64_t available, int64_t frameLimit, RunPlan& plan, PastRiff pastRiff,
                  OutputSink sink, const OutputShape& shape, uint64_t leadingChunkBytes) {
    const ConversionKind widened = kind.ForInput(frame).WithOutChannels(shape.channels);
    if (shape.channels > 0 && shape.channels < widened.OwnChannels())
        return {Outcome::BadChannelCount, 0,
                "the conversion makes " + std::to_string(widened.OwnChannels()) +
                    " channels, more than the " + std::to_string(shape.channels) + " asked for"};
    plan.resampled.reset();
    const int32_t outRate = OutputRate(shape, rate);
    if (outRate == rate)
        return PlanFrames(widened, rate, sampleDataStart, claimed, available, frameLimit, plan,
                          pastRiff, sink, leadingChunkBytes);

    // The resampler's output: 32-bit samples of the input's channels at the new rate.
    plan.resampled =
        ResampledInput{frame, rate, sampleDataStart, wav::SampleDataBytes(claimed, available)};
    plan.format.freq = outRate;
    plan.kind = kind.ForInput({frame.channelCount, kOutputSampleBytes});
    std::optional<uint64_t> resampledClaim;
    if (claimed)
        resampledClaim = static_cast<uint64_t>(
            plan.ReadBytesOf(static_cast<int64_t>(std::min<uint64_t>(*claimed, kUnknownLength))));
    // A limit of a frame or more stays one.
    const int64_t limit =
        frameLimit <= 0 ? frameLimit
                        : std::max<int64_t>(1, media::ResampledFrames(frameLimit, rate, outRate));
    return PlanFrames(plan.kind.WithOutChannels(shape.channels), outRate, 0, resampledClaim,
                      plan.ReadBytesOf(available), limit, plan, pastRiff, sink, leadingChunkBytes);
}

}  // namespace

Result PlanRun(const ConversionKind& kind, const StreamFacts& facts, int64_t available,
               int64_t frameLimit, RunPlan& plan, PastRiff pastRiff, OutputSink sink,
               const OutputShape& shape, uint64_t leadingChunkBytes) {
    const SampleFormat& in = facts.format;
    if (Result refused = ConversionRefusal(kind.FourChannel(), facts.dataChunkFound, in);
        !refused.Ok())
        return refused;
    return PlanShaped(kind, FrameOf(in), in.freq, facts.sampleDataStart,
                      wav::ClaimedDataBytes(facts.dataSize, facts.ds64DataSize), available,
                      frameLimit, plan, pastRiff, sink, shape, leadingChunkBytes);
}

Result PlanPackedRun(const ConversionKind& kind, const PackedInput& input, int64_t available,
                     int64_t frameLimit, RunPlan& plan, PastRiff pastRiff, OutputSink sink,
                     const OutputShape& shape, uint64_t leadingChunkBytes) {
    if (Result refused = PackedInputRefusal(kind.FourChannel(), input.frame, input.freq);
        !refused.Ok())
        return refused;
    return PlanShaped(kind, input.frame, input.freq, 0, std::nullopt, available, frameLimit, plan,
                      pastRiff, sink, shape, leadingChunkBytes);
}
