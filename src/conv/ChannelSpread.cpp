#include "conv/ChannelSpread.h"

#include <cstring>

namespace conv {

bool SpreadToChannels(uint8_t* buffer, size_t frames, int fromChannels, int toChannels) {
    if (fromChannels < 1 || toChannels < fromChannels) return false;
    const size_t in = static_cast<size_t>(fromChannels) * 4;
    const size_t out = static_cast<size_t>(toChannels) * 4;
    // Frame f moves from f * in up to f * out: the frames before it stay below f * in, so
    // nothing is read after it is overwritten. memmove, as a frame may overlap its place.
    for (size_t f = frames; f-- > 0;) {
        std::memmove(buffer + f * out, buffer + f * in, in);
        std::memset(buffer + f * out + in, 0, out - in);
    }
    return true;
}

}  // namespace conv
