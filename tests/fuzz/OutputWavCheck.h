// What every file that a conversion leaves under the output name must be: the 46-byte header
// of 32-bit PCM samples whose two size fields describe the file exactly, then whole frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExpectedOutput {
    uint16_t channels = 0;
    uint32_t rate = 0;
};

// Empty when `file` is such a WAV; otherwise what is wrong with it, in one line.
std::string OutputWavProblem(const std::vector<uint8_t>& file, const ExpectedOutput& expected);
