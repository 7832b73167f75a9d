// The pipeline that runs the block steps on two threads: one reads the next block while the
// other expands the last one, writes it and makes the header say so. Blocks reach the output
// in order and the header after every block says exactly what is written, whichever way
// they run.
#pragma once

#include <cstdint>
#include <optional>

#include "run/BlockSteps.h"
#include "run/Outcome.h"
#include "run/RunPlan.h"

// The bytes to convert from which on the read-ahead thread pays: below them, starting the
// thread and its buffers costs about what it saves (measured: the pipeline ran level with
// the serial loop over 30 seconds of 24-bit stereo, ahead over two minutes, 34 MB).
constexpr int64_t kReadAheadMinBytes = int64_t{32} << 20;

// Whether a second thread reading ahead pays for `plan` over the input file open as
// `inputFd`: kReadAheadMinBytes or more to convert, from a file system on which the
// benchmark shows the pipeline ahead of the serial loop, over ten minutes of 24-bit stereo:
// on tmpfs 0.85-0.95x its wall time, for 1.04-1.12x its CPU time; on ext4 0.80-0.94x in
// most runs (level in some), for 1.05-1.27x. Other file systems are not measured and run
// block after block.
bool ReadAheadPays(const RunPlan& plan, int inputFd);

// Runs the blocks with a second thread reading ahead into a ring of buffers (`first` and
// three more of its size). std::nullopt, before anything was read, when the buffers or the
// thread cannot be had: the caller runs the blocks itself.
std::optional<Result> RunPipelined(BlockReader& reader, BlockWriter& writer,
                                   const WorkBuffer& first);
