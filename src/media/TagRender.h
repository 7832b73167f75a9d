// Tags as the chunks of a WAV file that carry them, rendered by TagLib, each as complete
// chunk bytes (id, size, payload and the pad byte after an odd size) to be written before
// the samples.
#pragma once

#include <cstdint>
#include <vector>

#include "media/Tags.h"

namespace media {

// A "LIST" chunk of type "INFO" with every field that INFO has an id for (UTF-8 text);
// empty when none of them is set. Album artist and disc have no INFO id: Id3Chunk has them.
std::vector<uint8_t> InfoListChunk(const Tags& tags);

// An "id3 " chunk holding an ID3v2.3 tag of every field; empty when no field is set.
std::vector<uint8_t> Id3Chunk(const Tags& tags);

}  // namespace media
