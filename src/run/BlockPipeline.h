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

// The bytes to convert from which on the read-ahead thread pays, by the input's file system
// (measured over 24-bit stereo, 48 kHz). On tmpfs it ran level with the serial loop over
// 30 seconds (34 MB) and ahead over two minutes: 0.90x its wall time over ten minutes, for
// 1.12x its CPU time. On ext4 it ran level from 10 to 40 minutes (0.96-1.06x the wall time,
// for 1.24-1.45x the CPU time) and ahead over 60 minutes (0.73-0.99x the wall time).
constexpr int64_t kReadAheadMinBytesTmpfs = int64_t{32} << 20;
constexpr int64_t kReadAheadMinBytesExt4 = int64_t{768} << 20;

// Whether a second thread reading ahead pays for `plan` over the input file open as
// `inputFd`: on tmpfs and ext4 from the bytes above. Other file systems are not measured
// and run block after block.
bool ReadAheadPays(const RunPlan& plan, int inputFd);

// Runs the blocks with a second thread reading ahead into a ring of buffers (`first` and
// three more of its size). std::nullopt, before anything was read, when the buffers or the
// thread cannot be had: the caller runs the blocks itself.
std::optional<Result> RunPipelined(BlockReader& reader, BlockWriter& writer,
                                   const WorkBuffer& first);
