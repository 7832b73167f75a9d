#include "run/RunBlocks.h"

#include "run/BlockPipeline.h"
#include "run/BlockSteps.h"

namespace {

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
    const Result ended = RunAllBlocks(source, target, plan, buffer, hooks, stats);
    // Asked once the output is finished, so that a stream that stalls here holds up nothing
    // but the answer.
    if (ended.outcome == Outcome::Converted && plan.cutWhereRiffEnds &&
        stats.bytesRead >= plan.BytesToConvert())
        stats.restLeftOut = ByteAt(source, plan.sampleDataStart + stats.bytesRead);
    return ended;
}
