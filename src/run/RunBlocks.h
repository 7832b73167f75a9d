// The block loop of a conversion run: read a block of input, expand it in place, append it
// to the output and make the header say so, until the plan's bytes are read, the input ends,
// the length limit is passed or a stop is asked for.
#pragma once

#include "run/BlockSteps.h"
#include "run/Outcome.h"
#include "run/OutputTarget.h"
#include "run/RunPlan.h"
#include "wav/ByteSource.h"

// Runs the plan's blocks from `source` into `target` through `buffer` (at least
// plan.kind.BufferBytes()); reserves the planned size first when the plan knows it. Converted:
// every planned block written and the target finished; Interrupted: a stop ended it after a block,
// the target finished; otherwise the failure, with the target back at the last block its header
// describes. A stream cut where RIFF ends is read one byte past the cut once the target is
// finished, which tells whether the rest of it was left out (hooks.stats->restLeftOut).
Result RunBlocks(wav::ByteSource& source, OutputTarget& target, const RunPlan& plan,
                 const WorkBuffer& buffer, const RunHooks& hooks);
