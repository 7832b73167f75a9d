#include "run/RunBlocks.h"

#include "run/BlockPipeline.h"
#include "run/BlockSteps.h"

Result RunBlocks(wav::ByteSource& source, OutputTarget& target, const RunPlan& plan,
                 const WorkBuffer& buffer, const RunHooks& hooks) {
    ConversionStats scratch;
    BlockWriter writer(target, plan, hooks, hooks.stats != nullptr ? *hooks.stats : scratch);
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
