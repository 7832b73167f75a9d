// What s32conv-cli says on stderr when a step did not succeed: the file the step concerns,
// what went wrong (the outcome's row says both), and the system's reason where it gave one;
// for a file the decoder cannot open, the line after it says what to do next.
#pragma once

#include <string>

#include "CliOptions.h"
#include "run/Outcome.h"

// "FILE: what went wrong[: strerror]" for `result`, naming `input` or `output`.
std::string Reason(const Result& result, const std::string& input, const std::string& output);

// "s32conv-cli OPTIONS -o OUTPUT -": the command that converts a decoded stream on standard
// input as `options` would have converted the WAV file `wavInput`. It repeats every option
// given whose row has a place in the hint, in that order; the output is the one `wavInput`
// would have had (none with -n).
std::string CommandReadingStdin(const CliOptions& options, const std::string& wavInput);

// "INPUT: what to do", or "" when there is nothing more to say: for a file of another format
// (FLAC, Ogg, MP3, AIFF, a WAV file of samples the header reader does not take) that the
// decoder cannot open, the pipe from ffmpeg into this tool with the same options. `input`
// names a file, not standard input.
std::string NextStep(const Result& result, const CliOptions& options, const std::string& input);
