// The largest file a run may write at an output name, known before its first byte: the
// process's file-size limit (ulimit -f) and the largest file of the folder's file system
// (4 GiB - 1 on FAT). An output planned past either is refused up front, instead of
// failing with "File too large" after gigabytes.
#pragma once

#include <cstdint>
#include <string>

#include "run/Outcome.h"

// OutputPastFileLimit, its detail giving both sizes, when an output of `plannedBytes`
// (header included) at `name` would pass a limit; Done otherwise.
Result CheckFileSizeLimits(const std::string& name, uint64_t plannedBytes);
