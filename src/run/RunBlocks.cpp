#include "run/RunBlocks.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

ConversionStats PlannedStats(const RunPlan& plan, int64_t availableBytes) {
    ConversionStats stats;
    stats.freq = plan.format.freq;
    stats.outChannels = plan.format.outChannels;
    stats.claimedBytes = plan.claimedBytes;
    stats.availableBytes = availableBytes;
    stats.plannedBytes = plan.bytesToConvert;
    return stats;
}

WorkBuffer::WorkBuffer(size_t bytes)
    : bytes_(static_cast<uint8_t*>(std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096)),
             &std::free),
      size_(bytes) {}

namespace {

// The written state of the output: what its header describes.
struct Written {
    uint64_t dataBytes = 0;
    uint64_t frames = 0;
};

}  // namespace

StepResult RunBlocks(wav::ByteSource& source, OutputTarget& target, const RunPlan& plan,
                     const WorkBuffer& buffer, const RunHooks& hooks) {
    ConversionStats scratch;
    ConversionStats& stats = hooks.stats != nullptr ? *hooks.stats : scratch;
    const int64_t frameBytes = int64_t{4} * plan.format.outChannels;
    Written written;
    auto fail = [&](StepResult result) {
        target.Restore(written.dataBytes, written.frames);
        return result;
    };
    // A stop that came while a call was blocked ends the run like one between blocks.
    auto interruptedCall = [&](const StepResult& result) {
        return result.error == EINTR && hooks.StopRequested();
    };
    auto stop = [&]() -> StepResult {
        const StepResult finished = target.Finish();
        return finished.Ok() ? StepResult{Outcome::Interrupted} : finished;
    };

    const int64_t bytesLeft = plan.bytesLeft;
    int64_t bytesRead = 0;
    while (bytesLeft > 0) {
        const auto wanted =
            static_cast<size_t>(std::min<int64_t>(plan.read_size0, bytesLeft - bytesRead));
        const ssize_t blockBytes =
            source.ReadAt(plan.sampleDataStart + bytesRead, buffer.Data(), wanted);
        if (blockBytes < 0) {
            const StepResult failed{Outcome::ReadFailed, errno};
            return interruptedCall(failed) ? stop() : fail(failed);
        }
        bytesRead += blockBytes;
        stats.bytesRead = bytesRead;

        const size_t outBytes = plan.kind.Expand(buffer.Data(), static_cast<size_t>(blockBytes),
                                                 plan.inSampleBytes, plan.channel);
        if (outBytes > 0) {
            const Written next{written.dataBytes + outBytes,
                               (written.dataBytes + outBytes) / static_cast<uint64_t>(frameBytes)};
            StepResult put = target.Append(buffer.Data(), outBytes);
            if (put.Ok()) put = target.SetDataBytes(next.dataBytes, next.frames);
            if (!put.Ok()) {
                fail(put);
                return interruptedCall(put) ? stop() : put;
            }
            written = next;
            stats.framesWritten = static_cast<int64_t>(written.frames);
        }

        if (hooks.progress)
            hooks.progress(static_cast<int>(static_cast<double>(bytesRead) /
                                            static_cast<double>(bytesLeft) * 100));
        if (bytesRead >= bytesLeft) break;
        if (static_cast<size_t>(blockBytes) != wanted) {
            stats.inputEndedEarly = bytesRead < plan.bytesToConvert;
            break;
        }
        if (plan.limitFrames > 0 && stats.framesWritten > plan.limitFrames) break;
        if (hooks.StopRequested()) return stop();
    }

    if (hooks.progress) hooks.progress(100);
    const StepResult finished = target.Finish();
    return finished.Ok() ? StepResult{Outcome::Converted} : finished;
}
