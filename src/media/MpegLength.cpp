#include "media/MpegLength.h"

#include <cstdint>
#include <cstring>

namespace media {
namespace {

constexpr int64_t kId3HeaderBytes = 10;
// How far past an ID3v2 tag the first frame's sync may stand (padding, junk).
constexpr size_t kSyncSearchBytes = 4096;

// The bytes an ID3v2 tag at the start takes (header, syncsafe size, footer), or 0.
int64_t Id3TagBytes(wav::ByteSource& file) {
    uint8_t head[kId3HeaderBytes];
    if (file.ReadAt(0, head, sizeof head) != static_cast<ssize_t>(sizeof head) ||
        std::memcmp(head, "ID3", 3) != 0)
        return 0;
    int64_t size = 0;
    for (int i = 6; i < 10; ++i) size = (size << 7) | (head[i] & 0x7F);
    const bool footer = (head[5] & 0x10) != 0;
    return kId3HeaderBytes + size + (footer ? kId3HeaderBytes : 0);
}

// Where the Xing or Info id stands after a layer III frame header `h`: past the side
// information, whose size the version and the channel mode decide.
size_t XingOffset(const uint8_t* h) {
    const bool mpeg1 = ((h[1] >> 3) & 3) == 3;
    const bool mono = (h[3] >> 6) == 3;
    if (mpeg1) return mono ? 4 + 17 : 4 + 32;
    return mono ? 4 + 9 : 4 + 17;
}

}  // namespace

bool MpegStatesLength(wav::ByteSource& file) {
    const int64_t start = Id3TagBytes(file);
    uint8_t bytes[kSyncSearchBytes];
    const ssize_t got = file.ReadAt(start, bytes, sizeof bytes);
    if (got < 4) return false;
    const auto size = static_cast<size_t>(got);
    for (size_t at = 0; at + 4 <= size; ++at) {
        if (bytes[at] != 0xFF || (bytes[at + 1] & 0xE0) != 0xE0) continue;
        const size_t id = at + XingOffset(bytes + at);
        return id + 4 <= size &&
               (std::memcmp(bytes + id, "Xing", 4) == 0 || std::memcmp(bytes + id, "Info", 4) == 0);
    }
    return false;
}

}  // namespace media
