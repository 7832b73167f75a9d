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

int64_t RunPlan::BytesToConvert() const {
    // Compared in blocks, so that a limit of any size cannot overflow the bytes.
    if (limitFrames <= 0) return bytesLeft;
    const int64_t blocks = limitFrames / framesPerBlock + 1;
    return blocks <= bytesLeft / blockReadBytes ? blocks * blockReadBytes : bytesLeft;
}

int64_t RunPlan::PlannedDataBytes() const { return kind.OutputBytes(BytesToConvert()); }

Result PlanRun(const ConversionKind& kind, const StreamFacts& facts, int64_t available,
               int64_t frameLimit, RunPlan& plan, PastRiff pastRiff) {
    const SampleFormat& in = facts.format;
    if (Result refused = ConversionRefusal(kind.FourChannel(), facts.dataChunkFound, in);
        !refused.Ok())
        return refused;
    plan.kind = kind.ForInput(FrameOf(in));
    const InputFrame& frame = plan.kind.Input();
    plan.format = {plan.kind.OutChannels(), in.freq};
    plan.sampleDataStart = facts.sampleDataStart;
    plan.limitFrames = frameLimit;
    plan.lengthKnown = available != kUnknownLength;

    wav::Header sizes;
    sizes.dataSize = facts.dataSize;
    sizes.ds64DataSize = facts.ds64DataSize;
    plan.bytesLeft = wav::SampleDataBytes(sizes, available);
    if (facts.ds64DataSize && facts.dataSize == 0xFFFFFFFFu)
        plan.claimedBytes = static_cast<int64_t>(*facts.ds64DataSize);
    else if (facts.dataSize != 0 && facts.dataSize != 0xFFFFFFFFu)
        plan.claimedBytes = facts.dataSize;

    plan.framesPerBlock = kBlockOutputBytes / (frame.channelCount * 4);
    plan.blockReadBytes = static_cast<int>(plan.framesPerBlock * frame.Bytes());
    plan.layout = &RiffLayout();
    const auto maxRiff = static_cast<int64_t>(kMaxRiffDataBytes);
    // Compared in frames: the output bytes of a stream's unknown length would overflow.
    const int64_t outFrameBytes = plan.kind.OutputBytes(frame.Bytes());
    if (plan.BytesToConvert() / frame.Bytes() <= maxRiff / outFrameBytes) return {};
    if (available == kUnknownLength) {
        // A stream's header is no length to plan on (a pipe's writer leaves a guess there,
        // often near 2 GiB): it is converted as far as a RIFF file can describe, which is
        // less than the limit lets through.
        const int64_t perBlock = plan.kind.OutputBytes(plan.blockReadBytes);
        plan.bytesLeft = maxRiff / perBlock * plan.blockReadBytes;
        return {};
    }
    if (pastRiff == PastRiff::Refuse) return {Outcome::OutputTooLarge};
    plan.layout = &Rf64Layout();
    return {};
}
