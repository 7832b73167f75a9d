// Every INPUT of the command line, each on a fresh form: in turn in this process, or with
// -j up to N at once in child processes (the form layer keeps global state). Each input's
// log comes whole and in input order, headed by "==> INPUT <==" when there are several,
// and a summary line ends a run of several.
#pragma once

#include "CliOptions.h"

// The exit status: 0 all converted, 1 any refused or failed, 128 + the signal that
// stopped the run.
int RunInputs(const CliOptions& options);
