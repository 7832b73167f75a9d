#include "media/DecodedSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "media/MpegLength.h"
#include "media/SamplePacking.h"

namespace media {
namespace {

// The frames one call into the decoder asks for.
constexpr int64_t kChunkFrames = 4096;

// libsndfile keeps why an open failed in one global until the next open: opens (and the
// reading of that message) take turns.
std::mutex openTurn;

// libsndfile's message without its "Error : " and its full stop, to stand in a sentence.
std::string Words(const char* message) {
    std::string text = message ? message : "";
    const std::string prefix = "Error : ";
    if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The last error that the codec reported into libsndfile's log ("ERROR : FLAC__STREAM_
// DECODER_ERROR_STATUS_LOST_SYNC"), which names it more exactly than libsndfile's
// message; empty when it logged none.
std::string LoggedCodecError(SNDFILE* sndfile) {
    char log[4096] = {};
    sf_command(sndfile, SFC_GET_LOG_INFO, log, sizeof log - 1);
    const std::string text = log;
    const std::string marker = "ERROR : ";
    const size_t at = text.rfind(marker);
    if (at == std::string::npos) return {};
    const size_t start = at + marker.size();
    return Words(text.substr(start, text.find('\n', start) - start).c_str());
}

}  // namespace

DecodedSource::DecodedSource(wav::ByteSource& file, std::unique_ptr<wav::ByteSource> owned,
                             int ownedFd)
    : owned_(std::move(owned)), ownedFd_(ownedFd), io_(file) {}

DecodedSource::~DecodedSource() {
    if (sndfile_) sf_close(sndfile_);
    if (ownedFd_ >= 0) ::close(ownedFd_);
}

std::unique_ptr<DecodedSource> DecodedSource::Open(wav::ByteSource& file, std::string& error) {
    std::unique_ptr<DecodedSource> source(new DecodedSource(file, nullptr, -1));
    if (!source->OpenDecoder(error)) return nullptr;
    return source;
}

std::unique_ptr<DecodedSource> DecodedSource::OpenFd(int fd, std::string& error) {
    auto bytes = std::make_unique<wav::FileSource>(fd);
    wav::ByteSource& file = *bytes;
    std::unique_ptr<DecodedSource> source(new DecodedSource(file, std::move(bytes), -1));
    if (!source->OpenDecoder(error)) return nullptr;
    return source;
}

std::unique_ptr<DecodedSource> DecodedSource::OpenPath(const std::string& path,
                                                       std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    auto bytes = std::make_unique<wav::FileSource>(fd);
    wav::ByteSource& file = *bytes;
    // The source closes the descriptor from here on, also when it fails to open.
    std::unique_ptr<DecodedSource> source(new DecodedSource(file, std::move(bytes), fd));
    if (!source->OpenDecoder(error)) return nullptr;
    return source;
}

bool DecodedSource::OpenDecoder(std::string& error) {
    SF_VIRTUAL_IO callbacks = SndfileIo::Callbacks();
    SF_INFO info{};
    {
        std::lock_guard<std::mutex> turn(openTurn);
        sndfile_ = sf_open_virtual(&callbacks, SFM_READ, &info, &io_);
        if (!sndfile_) {
            error = io_.error != 0 ? std::strerror(io_.error) : Words(sf_strerror(nullptr));
            return false;
        }
    }
    if (info.channels < 1 || info.channels > INT16_MAX || info.samplerate < 1) {
        error = "no channels or no sample rate";
        return false;
    }
    format_ = DescribeDecoded(info.format, info.samplerate, info.channels, info.frames);
    // An MPEG file's length is an estimate unless a frame at its start states it: taken as
    // not known, the file is read to its end like a stream.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG && !MpegStatesLength(io_.source))
        format_.frames = -1;
    const size_t chunkSamples = static_cast<size_t>(kChunkFrames) * info.channels;
    // libsndfile's float to int reads are no use here: they give a float WAV's samples
    // unscaled (1.0 as 1) or scaled by the file's own peak, and its Vorbis and Opus ones
    // wrap a decoded sample past full scale to INT32_MIN, SFC_SET_CLIPPING or not. Doubles
    // (of nominal range [-1, 1], libsndfile's default) hold these samples exactly, and
    // ClipToS32 turns them into integers.
    switch (format_.reading) {
    case SampleReading::Int16:
        shorts_.resize(chunkSamples);
        break;
    case SampleReading::Float:
        doubles_.resize(chunkSamples);
        [[fallthrough]];
    default:
        ints_.resize(chunkSamples);
        break;
    }
    return true;
}

int64_t DecodedSource::DecodeFrames(uint8_t* out, int64_t frames) {
    const int64_t frameBytes = format_.FrameBytes();
    int64_t total = 0;
    while (total < frames) {
        const int64_t want = std::min(frames - total, kChunkFrames);
        uint8_t* dest = out + total * frameBytes;
        sf_count_t got = 0;
        switch (format_.reading) {
        case SampleReading::Int16:
            got = sf_readf_short(sndfile_, shorts_.data(), want);
            PackS16(shorts_.data(), static_cast<size_t>(got) * format_.channels, dest);
            break;
        case SampleReading::Int24:
            got = sf_readf_int(sndfile_, ints_.data(), want);
            PackS24(ints_.data(), static_cast<size_t>(got) * format_.channels, dest);
            break;
        case SampleReading::Int32:
            got = sf_readf_int(sndfile_, ints_.data(), want);
            PackS32(ints_.data(), static_cast<size_t>(got) * format_.channels, dest);
            break;
        case SampleReading::Float:
            got = sf_readf_double(sndfile_, doubles_.data(), want);
            ClipToS32(doubles_.data(), static_cast<size_t>(got) * format_.channels, ints_.data());
            PackS32(ints_.data(), static_cast<size_t>(got) * format_.channels, dest);
            break;
        }
        // A failed read of the file looks like its end to libsndfile; the I/O knows better.
        if (io_.error != 0) return Fail(io_.error, {});
        if (sf_error(sndfile_) != SF_ERR_NO_ERROR) {
            std::string words = Words(sf_strerror(sndfile_));
            const std::string codec = LoggedCodecError(sndfile_);
            if (!codec.empty()) words += " (" + codec + ")";
            return Fail(EIO, std::move(words));
        }
        total += got;
        framesDecoded_ += got;
        if (got < want) {
            // A decoder that knows its length ends there: fewer frames are a damaged file
            // (cut short, say), never a short clean end.
            if (format_.frames >= 0 && framesDecoded_ < format_.frames)
                return Fail(EIO, "the decoder ended after " + std::to_string(framesDecoded_) +
                                     " of the " + std::to_string(format_.frames) +
                                     " frames the file announces");
            ended_ = true;
            break;
        }
    }
    return total;
}

ssize_t DecodedSource::Fail(int error, std::string decoderWords) {
    failedErrno_ = error;
    decoderError_ = std::move(decoderWords);
    errno = error;
    return -1;
}

bool DecodedSource::SeekTo(int64_t offset) {
    const int64_t frameBytes = format_.FrameBytes();
    if (offset < 0) {
        errno = EINVAL;
        return false;
    }
    carry_.clear();
    carryUsed_ = 0;
    const int64_t frame = offset / frameBytes;
    if (format_.frames >= 0 && frame >= format_.frames) {
        // At or past the end, as a file read there: nothing more.
        ended_ = true;
        position_ = offset;
        return true;
    }
    if (sf_seek(sndfile_, frame, SEEK_SET) < 0) {
        errno = ESPIPE;
        return false;
    }
    ended_ = false;
    position_ = offset;
    framesDecoded_ = frame;
    const auto within = static_cast<size_t>(offset - frame * frameBytes);
    if (within == 0) return true;
    // Into a frame: the frame is decoded, and its first bytes count as read.
    carry_.resize(static_cast<size_t>(frameBytes));
    const int64_t got = DecodeFrames(carry_.data(), 1);
    if (got < 0) return false;
    if (got == 0) {
        carry_.clear();
    } else {
        carryUsed_ = within;
    }
    return true;
}

ssize_t DecodedSource::ReadAt(int64_t offset, void* buffer, size_t count) {
    if (failedErrno_ != 0) {
        errno = failedErrno_;
        return -1;
    }
    if (offset != position_ && !SeekTo(offset)) return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    const auto frameBytes = static_cast<size_t>(format_.FrameBytes());
    size_t done = std::min(count, carry_.size() - carryUsed_);
    if (done > 0) std::memcpy(out, carry_.data() + carryUsed_, done);
    carryUsed_ += done;
    while (!ended_ && count - done >= frameBytes) {
        const auto frames = static_cast<int64_t>((count - done) / frameBytes);
        const int64_t got = DecodeFrames(out + done, frames);
        if (got < 0) return -1;
        done += static_cast<size_t>(got) * frameBytes;
    }
    if (!ended_ && done < count) {
        // The read ends inside a frame: the rest of the frame waits for the next read.
        carry_.resize(frameBytes);
        carryUsed_ = 0;
        const int64_t got = DecodeFrames(carry_.data(), 1);
        if (got < 0) return -1;
        if (got == 0) {
            carry_.clear();
        } else {
            carryUsed_ = count - done;
            std::memcpy(out + done, carry_.data(), carryUsed_);
            done = count;
        }
    }
    position_ += static_cast<int64_t>(done);
    return static_cast<ssize_t>(done);
}

int64_t DecodedSource::LengthUpTo(int64_t limit) {
    const int64_t bytes = format_.Bytes();
    return bytes < 0 ? limit : std::min(limit, bytes);
}

}  // namespace media
