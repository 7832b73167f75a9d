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

OutputSink SinkOf(int fd) {
    if (fd < 0) return OutputSink::File;
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? OutputSink::RegularStream
                                                            : OutputSink::Pipe;
}

int64_t RunPlan::PlannedDataBytes() const {
    if (bytesToConvert >= kUnknownLength) return INT64_MAX;
    return kind.OutputBytes(bytesToConvert, inSampleBytes, channel);
}

StepResult PlanRun(const ConversionKind& kind, const StreamFacts& facts, int64_t available,
                   int64_t frameLimit, RunPlan& plan, PastRiff pastRiff, OutputSink sink) {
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
    plan.read_size0 = plan.framesPerBlock * in.channel * plan.inSampleBytes;
    // The limit is tested after whole blocks: the run ends after the first block that
    // takes the frames written past it. Compared in blocks, so that a limit of any size
    // cannot overflow the bytes.
    plan.bytesToConvert = plan.bytesLeft;
    if (frameLimit > 0) {
        const int64_t blocks = frameLimit / plan.framesPerBlock + 1;
        if (blocks <= plan.bytesLeft / plan.read_size0)
            plan.bytesToConvert = blocks * plan.read_size0;
    }
    plan.layout = &RiffLayout();
    const auto maxRiff = static_cast<int64_t>(kMaxRiffDataBytes);
    // Compared in frames: the output bytes of a stream's unknown length would overflow.
    const int64_t inFrameBytes = int64_t{plan.inSampleBytes} * in.channel;
    const int64_t outFrameBytes = kind.OutputBytes(inFrameBytes, plan.inSampleBytes, in.channel);
    if (plan.bytesToConvert / inFrameBytes <= maxRiff / outFrameBytes) return {};
    const bool stream = available == kUnknownLength;
    if (pastRiff == PastRiff::Refuse) {
        if (!stream) return {Outcome::OutputTooLarge};
        // A stream's header is no length to plan on (a pipe's writer leaves a guess there,
        // often near 2 GiB): it is converted as far as a RIFF file can describe.
        const int64_t perBlock = kind.OutputBytes(plan.read_size0, plan.inSampleBytes, in.channel);
        plan.bytesToConvert = maxRiff / perBlock * plan.read_size0;
        plan.bytesLeft = plan.bytesToConvert;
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
