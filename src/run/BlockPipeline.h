// The two halves of the block loop, and the pipeline that runs them on two threads: one
// reads and expands the next block while the other writes the last one and makes the
// header say so. Blocks reach the output in order and the header after every block says
// exactly what is written, whichever way they run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "run/RunBlocks.h"

// One block as it was read and expanded.
struct Block {
    size_t wanted = 0;           // the bytes the read asked for
    size_t outBytes = 0;         // the output bytes at the start of its buffer
    int64_t bytesRead = 0;       // the input bytes read so far, this block's included
    uint64_t framesWritten = 0;  // the output frames once this block is written
    int error = 0;               // errno of a failed read (the block holds nothing then)
    bool shortRead = false;      // fewer bytes than wanted: the input ended
    bool last = false;           // no block follows: the input, the plan or the limit ended
};

// Reads the plan's blocks one after another and expands each in place.
class BlockReader {
public:
    BlockReader(wav::ByteSource& source, const RunPlan& plan);
    // Reads the next block into `buffer` (plan.kind.BufferBytes() bytes) and expands it.
    Block Next(uint8_t* buffer);

private:
    wav::ByteSource& source_;
    const RunPlan& plan_;
    int64_t bytesRead_ = 0;
    uint64_t dataBytes_ = 0;
};

// Writes blocks in the order read, the header after each, and decides how the run ends.
class BlockWriter {
public:
    BlockWriter(OutputTarget& target, const RunPlan& plan, const RunHooks& hooks,
                ConversionStats& stats);
    // Writes `block` from `bytes`; the run's end when this block ends it.
    std::optional<StepResult> Put(const Block& block, const uint8_t* bytes);
    // The end of a run whose blocks were all written.
    StepResult End();

private:
    StepResult Fail(const StepResult& result);
    bool InterruptedCall(const StepResult& result) const;
    StepResult Stop();

    OutputTarget& target_;
    const RunPlan& plan_;
    const RunHooks& hooks_;
    ConversionStats& stats_;
    uint64_t dataBytes_ = 0;
    uint64_t frames_ = 0;
};

// Whether this process may run on two CPUs or more.
bool SeveralCpus();

// Runs the blocks with a second thread reading ahead into a ring of buffers (`first` and
// three more of its size). std::nullopt, before anything was read, when the buffers or the
// thread cannot be had: the caller runs the blocks itself.
std::optional<StepResult> RunPipelined(BlockReader& reader, BlockWriter& writer,
                                       const WorkBuffer& first);
