#include "run/RunBlocks.h"

#include <cerrno>
#include <memory>
#include <string>

#include "media/Resampler.h"
#include "run/BlockPipeline.h"
#include "run/BlockSteps.h"

namespace {

// What the block loop reads for `plan` from `source`: the source itself, or the resampler
// over its samples that `made` holds; nullptr when the resampler cannot start.
wav::ByteSource* ReadSource(wav::ByteSource& source, const RunPlan& plan,
                            std::unique_ptr<media::Resampler>& made) {
    if (!plan.resampled) return &source;
    const ResampledInput& in = *plan.resampled;
    std::string error;
    made =
        media::Resampler::Create(source,
                                 {in.frame.channelCount, in.frame.sampleBytes, in.rate,
                                  in.sampleDataStart, in.bytes >= kUnknownLength ? -1 : in.bytes},
                                 plan.format.freq, error);
    return made.get();
}

Result RunAllBlocks(wav::ByteSource& source, OutputTarget& target, const RunPlan& plan,
                    const WorkBuffer& buffer, const RunHooks& hooks, ConversionStats& stats) {
    BlockWriter writer(target, plan, hooks, stats);
    if (plan.lengthKnown) target.Reserve(static_cast<uint64_t>(plan.PlannedDataBytes()));
    if (plan.bytesLeft <= 0) return writer.End();
    BlockReader reader(source, plan);
    if (hooks.readAhead && SeveralCpus()) {
        if (std::optional<Result> ended = RunPipelined(reader, writer, buffer)) return *ended;
    }
    for (;;) {
        const Block block = reader.Next(buffer.Data());
        if (std::optional<Result> ended = writer.Put(block, buffer.Data())) return *ended;
    }
}

// Whether `source` holds a byte at `offset`: one more read of a stream, whose bytes from
// there on are not converted anyway. A stream that ends or fails there holds none.
bool ByteAt(wav::ByteSource& source, int64_t offset) {
    uint8_t next = 0;
    return source.ReadAt(offset, &next, 1) == 1;
}

}  // namespace

Result RunBlocks(wav::ByteSource& source, OutputTarget& target, const RunPlan& plan,
                 const WorkBuffer& buffer, const RunHooks& hooks) {
    ConversionStats scratch;
    ConversionStats& stats = hooks.stats != nullptr ? *hooks.stats : scratch;
    std::unique_ptr<media::Resampler> resampler;
    wav::ByteSource* read = ReadSource(source, plan, resampler);
    // Silent channels widen a block past the buffer of the conversion's own channels.
    std::unique_ptr<WorkBuffer> wider;
    if (buffer.Size() < plan.BufferBytes())
        wider = std::make_unique<WorkBuffer>(plan.BufferBytes());
    if (read == nullptr || (wider && !*wider)) {
        target.Restore(0, 0);
        return {Outcome::NoMemory, ENOMEM};
    }
    const Result ended = RunAllBlocks(*read, target, plan, wider ? *wider : buffer, hooks, stats);
    // Asked once the output is finished, so that a stream that stalls here holds up nothing
    // but the answer.
    if (ended.outcome == Outcome::Converted && plan.cutWhereRiffEnds &&
        stats.bytesRead >= plan.BytesToConvert())
        stats.restLeftOut = ByteAt(*read, plan.sampleDataStart + stats.bytesRead);
    return ended;
}
