// What s32conv-cli says on stderr when a step did not succeed: the file the step concerns,
// what went wrong (the outcome's row says both), and the system's reason where it gave one.
#pragma once

#include <string>

#include "run/Outcome.h"

// "FILE: what went wrong[: strerror]" for `result`, naming `input` or `output`.
std::string Reason(const Result& result, const std::string& input, const std::string& output);
