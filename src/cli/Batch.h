// Every INPUT of the command line, each on a form and a window system of its own: in turn,
// or with -j up to N at once, on threads of this process. Each input's log (with --log)
// comes whole and in input order, headed by "==> INPUT <==" when there are several, and a
// summary line ends a run of several; on a terminal the progress line is the whole batch's.
// The main thread only waits, prints (the progress line too, of jobs at once) and passes
// the signals on.
#pragma once

#include "CliOptions.h"

// The exit status: 0 all converted, 1 any refused or failed, 128 + the signal that
// stopped the run.
int RunInputs(const CliOptions& options);
