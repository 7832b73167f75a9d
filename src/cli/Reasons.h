// What s32conv-cli says on stderr when a step did not succeed: the file the step concerns,
// what went wrong, and the system's reason where it gave one; and whether that counts as a
// refusal (the tool declined the input or the output) or a failure (the system made a step
// fail) in the summary of several inputs.
#pragma once

#include <string>

#include "run/Outcome.h"

enum class Verdict { Converted, Refused, Failed };

Verdict VerdictOf(Outcome outcome);

// "FILE: what went wrong[: strerror]" for `result`, naming `input` or `output`.
std::string Reason(const StepResult& result, const std::string& input, const std::string& output);
