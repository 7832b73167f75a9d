// A decoded audio file as one more byte source for the block loop: libsndfile decodes it,
// and its bytes are the samples as packed little-endian PCM, frame after frame from offset
// 0. 16- and 24-bit integer sources (FLAC, PCM WAV and AIFF) give exactly their samples'
// bits, in 2 or 3 bytes; every other source gives 32-bit integers, float and lossy ones
// clipped to full scale (DecodedFormat says which).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/DecodedFormat.h"
#include "media/SndfileIo.h"
#include "wav/ByteSource.h"

namespace media {

class DecodedSource : public wav::ByteSource {
public:
    // Decodes the file whose bytes `file` gives (positional reads of a whole file: a
    // FileSource, a MemorySource), which must outlive the result. nullptr when libsndfile
    // does not open it, with its words in `error`.
    static std::unique_ptr<DecodedSource> Open(wav::ByteSource& file, std::string& error);
    // The same for the open regular file `fd`, which stays the caller's; its offset is
    // not moved.
    static std::unique_ptr<DecodedSource> OpenFd(int fd, std::string& error);
    // The same for the file at `path`, opened and closed by the result.
    static std::unique_ptr<DecodedSource> OpenPath(const std::string& path, std::string& error);

    ~DecodedSource() override;
    DecodedSource(const DecodedSource&) = delete;
    DecodedSource& operator=(const DecodedSource&) = delete;

    const DecodedFormat& Format() const { return format_; }

    // Reads on from where the last read ended, as the block loop does; a read elsewhere
    // seeks the decoder (-1 with ESPIPE where it cannot). Any count of bytes, frames split
    // or not. -1 on a failure (also after some bytes): the file's read failed (errno says
    // why, DecoderError() is empty), or the decoder did (EIO, DecoderError() says why),
    // also by ending before the frames its file announced.
    // Once failed, every read fails the same way.
    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override;
    // The presented bytes up to `limit`; a decoder that does not know the length before
    // the end is taken to hold as many as it brings, like a stream.
    int64_t LengthUpTo(int64_t limit) override;

    // The decoder's words for why the last read failed: libsndfile's message, and the
    // codec's own report where libsndfile logged one ("flac decoder lost sync
    // (FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC)"). Empty when no decoder failed.
    const std::string& DecoderError() const { return decoderError_; }

private:
    DecodedSource(wav::ByteSource& file, std::unique_ptr<wav::ByteSource> owned, int ownedFd);
    bool OpenDecoder(std::string& error);

    // Decodes up to `frames` whole frames into `out`; the frames decoded, -1 on a failure.
    int64_t DecodeFrames(uint8_t* out, int64_t frames);
    bool SeekTo(int64_t offset);
    ssize_t Fail(int error, std::string decoderWords);

    std::unique_ptr<wav::ByteSource> owned_;  // the file's bytes, when this opened them
    int ownedFd_ = -1;
    SndfileIo io_;
    SNDFILE* sndfile_ = nullptr;
    DecodedFormat format_;

    int64_t position_ = 0;        // the presented bytes read so far
    std::vector<uint8_t> carry_;  // the rest of a frame that a read split
    size_t carryUsed_ = 0;        // of carry_, the bytes already delivered
    bool ended_ = false;          // the decoder has no more frames
    int64_t framesDecoded_ = 0;   // where the decoder stands, in frames
    int failedErrno_ = 0;         // once non-zero, every read fails with it
    std::string decoderError_;
    std::vector<int16_t> shorts_;  // decoder output, before packing
    std::vector<int32_t> ints_;
    std::vector<double> doubles_;
};

}  // namespace media
