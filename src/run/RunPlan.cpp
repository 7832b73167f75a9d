#include "run/RunPlan.h"

#include <sys/stat.h>

#include <algorithm>

#include "run/InputFormat.h"
#include "wav/HeaderReader.h"

int64_t BytesAfter(int fd, int64_t start) {
    if (fd < 0) return kUnknownLength;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    return std::max<int64_t>(0, info.st_size - start);
}

int64_t RunPlan::PlannedDataBytes() const {
    return kind.OutputBytes(bytesToConvert, inSampleBytes, channel);
}

StepResult PlanRun(const ConversionKind& kind, const StreamFacts& facts, int64_t available,
                   int64_t frameLimit, RunPlan& plan, PastRiff pastRiff) {
    const SampleFormat& in = facts.format;
    if (StepResult refused = ConversionRefusal(kind.FourChannel(), facts.dataChunkFound, in);
        !refused.Ok())
        return refused;
    plan.kind = kind;
    plan.format = {kind.OutChannels(in.channel), in.freq};
    plan.channel = in.channel;
    plan.inSampleBytes = InputSampleBytes(in.channel, in.nblock, in.nbit);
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

    plan.framesPerBlock = kBlockOutputBytes / (in.channel * 4);
    plan.blockReadBytes = plan.framesPerBlock * in.channel * plan.inSampleBytes;
    // The limit is tested after whole blocks: the run ends after the first block that
    // takes the frames written past it. Compared in blocks, so that a limit of any size
    // cannot overflow the bytes.
    plan.bytesToConvert = plan.bytesLeft;
    if (frameLimit > 0) {
        const int64_t blocks = frameLimit / plan.framesPerBlock + 1;
        if (blocks <= plan.bytesLeft / plan.blockReadBytes)
            plan.bytesToConvert = blocks * plan.blockReadBytes;
    }
    plan.layout = &RiffLayout();
    const auto maxRiff = static_cast<int64_t>(kMaxRiffDataBytes);
    // Compared in frames: the output bytes of a stream's unknown length would overflow.
    const int64_t inFrameBytes = int64_t{plan.inSampleBytes} * in.channel;
    const int64_t outFrameBytes = kind.OutputBytes(inFrameBytes, plan.inSampleBytes, in.channel);
    if (plan.bytesToConvert / inFrameBytes <= maxRiff / outFrameBytes) return {};
    if (available == kUnknownLength) {
        // A stream's header is no length to plan on (a pipe's writer leaves a guess there,
        // often near 2 GiB): it is converted as far as a RIFF file can describe.
        const int64_t perBlock =
            kind.OutputBytes(plan.blockReadBytes, plan.inSampleBytes, in.channel);
        plan.bytesToConvert = maxRiff / perBlock * plan.blockReadBytes;
        plan.bytesLeft = plan.bytesToConvert;
        return {};
    }
    if (pastRiff == PastRiff::Refuse) return {Outcome::OutputTooLarge};
    plan.layout = &Rf64Layout();
    return {};
}
