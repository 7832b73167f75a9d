// The steps of the block loop, whichever way it runs: a reader that reads the next block
// and expands it, and a writer that appends it, makes the header say so and decides how the
// run ends. RunBlocks runs them one after another; the pipeline runs them on two threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "run/Outcome.h"
#include "run/OutputTarget.h"
#include "run/RunPlan.h"
#include "wav/ByteSource.h"

// What a run did, for the command line's warnings and summaries.
struct ConversionStats {
    int32_t freq = 0;
    int16_t outChannels = 0;
    // The sample bytes the header promised (wav::ClaimedDataBytes), -1 when it promised none.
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
    // A stream cut where RIFF ends went on after the cut: the rest of it was not converted.
    bool restLeftOut = false;
    // A resampled run: the input's rate, and the bytes of the frames it reads (32-bit
    // samples at freq), in which the byte counts above are; 0 for a run that reads the
    // input's own samples.
    int32_t resampledFrom = 0;
    int64_t readFrameBytes = 0;
    double SecondsWritten() const {
        return freq > 0 ? static_cast<double>(framesWritten) / freq : 0;
    }
};

// The statistics a plan sets before the first block; `availableBytes` of the input (-1
// for a stream).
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
    // A second thread may read the next block while this one expands and writes the last
    // (when the process may use two CPUs): for a job that runs alone, from a source that
    // never blocks for long (a file, not a pipe), where that pays (ReadAheadPays).
    bool readAhead = false;

    bool StopRequested() const { return stopRequest != nullptr && *stopRequest != 0; }
};

// One block as it was read.
struct Block {
    size_t wanted = 0;           // the bytes the read asked for
    size_t inBytes = 0;          // the bytes it got
    size_t outBytes = 0;         // the output bytes at the start of its buffer, once expanded
    int64_t bytesRead = 0;       // the input bytes read so far, this block's included
    uint64_t framesWritten = 0;  // the output frames once this block is written
    int error = 0;               // errno of a failed read (the block holds nothing then)
    bool shortRead = false;      // fewer bytes than wanted: the input ended
    bool last = false;           // no block follows: the input or the plan (limit included) ended
};

// Reads the plan's blocks one after another and expands each in place.
class BlockReader {
public:
    BlockReader(wav::ByteSource& source, const RunPlan& plan);
    // Reads the next block into `buffer` (plan.kind.BufferBytes() bytes) and expands it.
    Block Next(uint8_t* buffer);
    // The two halves of Next. Expand may run on another thread than Read: it reads only the
    // plan. The pipeline expands on the writing thread, so that the expanded bytes the
    // write copies are in that CPU's cache, not in the reading one's: less CPU time than
    // expanding on the reading thread, at the same wall time or less.
    Block Read(uint8_t* buffer);
    void Expand(const Block& block, uint8_t* buffer) const;

private:
    wav::ByteSource& source_;
    const RunPlan& plan_;
    int64_t bytesToRead_;  // the plan's, the length limit's end included
    int64_t bytesRead_ = 0;
    uint64_t dataBytes_ = 0;
};

// Writes blocks in the order read, the header after each, and decides how the run ends.
class BlockWriter {
public:
    BlockWriter(OutputTarget& target, const RunPlan& plan, const RunHooks& hooks,
                ConversionStats& stats);
    // Writes `block` from `bytes`; the run's end when this block ends it.
    std::optional<Result> Put(const Block& block, const uint8_t* bytes);
    // The end of a run whose blocks were all written.
    Result End();

private:
    Result Fail(const Result& result);
    bool InterruptedCall(const Result& result) const;
    Result Stop();

    OutputTarget& target_;
    const RunPlan& plan_;
    const RunHooks& hooks_;
    ConversionStats& stats_;
    uint64_t dataBytes_ = 0;
    uint64_t frames_ = 0;
};

// Whether this process may run on two CPUs or more.
bool SeveralCpus();
