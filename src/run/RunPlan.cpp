#include "run/RunPlan.h"

#include <sys/stat.h>

#include <algorithm>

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

namespace {

// The plan of `bound` (a kind bound to its input's frame, which the conversions take) over
// samples at `rate` from `sampleDataStart`, of which a header claimed `claimed` bytes.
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

    // The frames whose same-channel output fills a block, in both conversions.
    plan.framesPerBlock = kBlockOutputBytes / (frame.channelCount * kOutputSampleBytes);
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

}  // namespace

Result PlanRun(const ConversionKind& kind, const StreamFacts& facts, int64_t available,
               int64_t frameLimit, RunPlan& plan, PastRiff pastRiff, OutputSink sink,
               uint64_t leadingChunkBytes) {
    const SampleFormat& in = facts.format;
    if (Result refused = ConversionRefusal(kind.FourChannel(), facts.dataChunkFound, in);
        !refused.Ok())
        return refused;
    return PlanFrames(kind.ForInput(FrameOf(in)), in.freq, facts.sampleDataStart,
                      wav::ClaimedDataBytes(facts.dataSize, facts.ds64DataSize), available,
                      frameLimit, plan, pastRiff, sink, leadingChunkBytes);
}

Result PlanPackedRun(const ConversionKind& kind, const PackedInput& input, int64_t available,
                     int64_t frameLimit, RunPlan& plan, PastRiff pastRiff, OutputSink sink,
                     uint64_t leadingChunkBytes) {
    if (Result refused = PackedInputRefusal(kind.FourChannel(), input.frame, input.freq);
        !refused.Ok())
        return refused;
    return PlanFrames(kind.ForInput(input.frame), input.freq, 0, std::nullopt, available,
                      frameLimit, plan, pastRiff, sink, leadingChunkBytes);
}
