#include "media/TagStream.h"

#include <algorithm>
#include <limits>

namespace media {

TagStream::TagStream(wav::ByteSource& source, std::string name)
    : source_(source),
      name_(std::move(name)),
      // TagLib's offsets are longs: on a 32-bit target it sees no more than 2 GiB.
      length_(static_cast<long>(source.LengthUpTo(std::numeric_limits<long>::max()))) {}

TagLib::ByteVector TagStream::readBlock(unsigned long length) {
    const auto left = static_cast<unsigned long>(std::max(0L, length_ - position_));
    const auto wanted = static_cast<unsigned int>(std::min(length, left));
    TagLib::ByteVector block(wanted, '\0');
    const ssize_t got = wanted > 0 ? source_.ReadAt(position_, block.data(), block.size()) : 0;
    // A failed read gives nothing, which TagLib takes for a file that ends here.
    block.resize(got > 0 ? static_cast<unsigned int>(got) : 0);
    position_ += static_cast<long>(block.size());
    return block;
}

void TagStream::seek(long offset, Position p) {
    long base = 0;
    if (p == Current) base = position_;
    if (p == End) base = length_;
    position_ = std::max(0L, base + offset);
}

}  // namespace media
