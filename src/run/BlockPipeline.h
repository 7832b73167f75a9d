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
// thread and its buffers costs about what it saves. The benchmark times the block loop both
// ways over a short input and a long one (bench/results/).
constexpr int64_t kReadAheadMinBytes = int64_t{32} << 20;

// Whether a second thread reading ahead pays for `plan` over the input file open as
// `inputFd`: kReadAheadMinBytes or more to convert, from a file system on which the
// benchmark shows the pipeline ahead of the serial loop in wall time for a little more CPU
// time (bench/results/tmpfs.txt and ext4.txt). Other file systems are not measured and run
// block after block.
bool ReadAheadPays(const RunPlan& plan, int inputFd);

// The bytes to convert from which on the read-ahead thread pays for a decoded input, on
// any file system: its reads decode, which costs about as much CPU as the rest of a block's
// work, so the thread saves that much wall time once the input is more than a few blocks.
constexpr int64_t kDecodedReadAheadMinBytes = int64_t{4} << 20;

// Whether a second thread reading ahead pays for `plan` over a decoded input.
bool DecodedReadAheadPays(const RunPlan& plan);

// Runs the blocks with a second thread reading ahead into a ring of buffers (`first` and
// three more of its size). std::nullopt, before anything was read, when the buffers or the
// thread cannot be had: the caller runs the blocks itself.
std::optional<Result> RunPipelined(BlockReader& reader, BlockWriter& writer,
                                   const WorkBuffer& first);
