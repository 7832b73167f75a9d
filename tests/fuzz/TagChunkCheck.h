// What the tag chunks that the walk keeps must be, whatever the input: chunks that stand in
// the input as they are described, in order and without overlapping, on the right side of
// the samples, and whose copies are the input's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wav/HeaderReader.h"
#include "wav/TagChunks.h"

// Empty when `chunks`, found in `input` with `header` and `available` (as FindTagChunks
// takes them), are such chunks; otherwise what is wrong, in one line.
std::string TagChunksProblem(const std::vector<uint8_t>& input, const wav::Header& header,
                             int64_t available, const std::vector<wav::TagChunk>& chunks);

// The chunks as one line ("LIST@36+10 bext@70+5"), for the reports.
std::string TagChunksText(const std::vector<wav::TagChunk>& chunks);

bool SameTagChunks(const std::vector<wav::TagChunk>& a, const std::vector<wav::TagChunk>& b);
