// libsndfile's virtual I/O over a byte source, so that the decoder reads a file with
// positional reads (the descriptor's offset is never moved) and a failed read is known as
// one: libsndfile itself takes a read that brings nothing for the end of the file.
#pragma once

#include <sndfile.h>

#include <cstdint>

#include "wav/ByteSource.h"

namespace media {

struct SndfileIo {
    explicit SndfileIo(wav::ByteSource& source) : source(source) {}

    wav::ByteSource& source;
    int64_t position = 0;
    int64_t length = -1;  // asked of the source once
    int error = 0;        // errno of the first read that failed, 0 while none has

    // The callbacks, with a pointer to this as their user data.
    static SF_VIRTUAL_IO Callbacks();
};

}  // namespace media
