// The pipeline that runs the block steps on two threads: one reads and expands the next
// block while the other writes the last one and makes the header say so. Blocks reach the
// output in order and the header after every block says exactly what is written, whichever
// way they run.
#pragma once

#include <optional>

#include "run/BlockSteps.h"
#include "run/Outcome.h"

// Runs the blocks with a second thread reading ahead into a ring of buffers (`first` and
// three more of its size). std::nullopt, before anything was read, when the buffers or the
// thread cannot be had: the caller runs the blocks itself.
std::optional<StepResult> RunPipelined(BlockReader& reader, BlockWriter& writer,
                                       const WorkBuffer& first);
