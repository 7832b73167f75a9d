// The pipeline that runs the block steps on two threads: one reads and expands the next
// block while the other writes the last one and makes the header say so. Blocks reach the
// output in order and the header after every block says exactly what is written, whichever
// way they run.
#pragma once

#include <cstdint>
#include <optional>

#include "run/BlockSteps.h"
#include "run/Outcome.h"
#include "run/RunPlan.h"

// The input bytes from which on the read-ahead thread may pay: below them, starting the
// thread and its buffers costs more than it saves (the benchmark's one-minute input, 17 MB,
// gains nothing on any file system).
constexpr int64_t kReadAheadMinBytes = int64_t{64} << 20;

// Whether a second thread reading ahead pays for `plan` over the input file open as
// `inputFd`: the same-channel conversion of kReadAheadMinBytes or more, on a file system
// where the benchmark shows the pipeline ahead of the serial loop (tmpfs: 0.72-0.9x its wall
// time, for 1.0-1.2x its CPU). On a disk's file system it saved no wall time that held from
// run to run; the four-channel conversion hands twice the bytes from one CPU's cache to the
// other's and took 1.1-1.3x the CPU for 0.95-1.08x the wall time.
bool ReadAheadPays(const RunPlan& plan, int inputFd);

// Runs the blocks with a second thread reading ahead into a ring of buffers (`first` and
// three more of its size). std::nullopt, before anything was read, when the buffers or the
// thread cannot be had: the caller runs the blocks itself.
std::optional<Result> RunPipelined(BlockReader& reader, BlockWriter& writer,
                                   const WorkBuffer& first);
