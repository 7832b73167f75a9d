// The input's tag chunks as a run copies them into its output, before the samples: whole
// chunks of up to 16 MiB, in the input's order.
#pragma once

#include <cstdint>
#include <vector>

#include "wav/ByteSource.h"
#include "wav/TagChunks.h"

// A tag chunk with a larger payload is left out.
constexpr uint32_t kMaxCopiedTagBytes = 16u << 20;

struct CopiedTags {
    std::vector<uint8_t> bytes;             // the chunks as the output holds them
    std::vector<wav::TagChunk> tooLarge;    // left out: larger than kMaxCopiedTagBytes
    std::vector<wav::TagChunk> unreadable;  // left out: the input did not deliver them
};

CopiedTags CopyTagChunks(wav::ByteSource& source, const std::vector<wav::TagChunk>& chunks);
