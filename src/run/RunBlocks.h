// The block loop of a conversion run: read a block of input, expand it in place, append it
// to the output and make the header say so, until the plan's bytes are read, the input ends,
// the length limit is passed or a stop is asked for.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "run/Outcome.h"
#include "run/OutputTarget.h"
#include "run/RunPlan.h"
#include "wav/ByteSource.h"

// What a run did, for the command line's warnings and summaries.
struct ConversionStats {
    int32_t freq = 0;
    int16_t outChannels = 0;
    // The sample bytes the header promised (the data chunk's or ds64's size), -1 when it
    // promised none (a size of 0 or 0xFFFFFFFF).
    int64_t claimedBytes = -1;
    // The bytes after the first sample byte when the run began; -1 for a stream.
    int64_t availableBytes = -1;
    int64_t plannedBytes = 0;  // the bytes the run set out to read
    int64_t bytesRead = 0;
    int64_t framesWritten = 0;     // output frames
    bool inputEndedEarly = false;  // the input ended before plannedBytes were read
    // The run ended before its output replaced the existing file, which is as it was.
    bool existingKept = false;
    // A stream's header says "to the end" instead of sizes: it promised no length.
    bool sizesToTheEnd = false;
    double SecondsWritten() const {
        return freq > 0 ? static_cast<double>(framesWritten) / freq : 0;
    }
};

// The statistics a plan sets before the first block.
ConversionStats PlannedStats(const RunPlan& plan, int64_t availableBytes);

// One page-aligned heap block that holds a block of input expanded to its output; the
// kernel copies to and from it faster than from a buffer a few bytes into a page.
class WorkBuffer {
public:
    explicit WorkBuffer(size_t bytes);
    explicit operator bool() const { return bytes_ != nullptr; }
    uint8_t* Data() const { return bytes_.get(); }
    size_t Size() const { return size_; }

private:
    std::unique_ptr<uint8_t, void (*)(void*)> bytes_;
    size_t size_;
};

struct RunHooks {
    std::function<void(int percent)> progress;  // after every block, 0 to 100
    // When it points at a non-zero value, the run ends after the block in progress.
    const std::atomic<int>* stopRequest = nullptr;
    ConversionStats* stats = nullptr;  // kept up to date after every block
    // A second thread may read and expand the next block while this one writes (when the
    // process may use two CPUs): for a job that runs alone, from a source that never
    // blocks for long (a file, not a pipe).
    bool readAhead = false;

    bool StopRequested() const { return stopRequest != nullptr && *stopRequest != 0; }
};

// Runs the plan's blocks from `source` into `target` through `buffer` (at least
// plan.kind.BufferBytes()); reserves the planned size first when the plan knows it. Converted:
// every planned block written and the target finished; Interrupted: a stop ended it after a block,
// the target finished; otherwise the failure, with the target back at the last block its header
// describes.
StepResult RunBlocks(wav::ByteSource& source, OutputTarget& target, const RunPlan& plan,
                     const WorkBuffer& buffer, const RunHooks& hooks);
