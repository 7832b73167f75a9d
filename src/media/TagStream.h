// A byte source as TagLib's read-only stream, so that tags are read with positional reads
// of the same bytes the decoder reads (the descriptor's offset is never moved).
#pragma once

#include <taglib/tiostream.h>

#include <string>

#include "wav/ByteSource.h"

namespace media {

class TagStream : public TagLib::IOStream {
public:
    // `name` (the file's name, its extension above all) tells TagLib the file's type.
    TagStream(wav::ByteSource& source, std::string name);

    TagLib::FileName name() const override { return name_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return position_; }
    long length() override { return length_; }
    void truncate(long) override {}

private:
    wav::ByteSource& source_;
    std::string name_;
    long length_;
    long position_ = 0;
};

}  // namespace media
