/*
 * Serves libsndfile's callbacks from the SndfileIo passed as user data. Seek moves only a stored
 * position, from which Read fetches and which it advances by the bytes got. A failed read returns
 * 0 and sets error, after which Read gives nothing more, even after a Seek.
 */
#include "media/SndfileIo.h"

#include <cerrno>
#include <limits>

namespace media {
namespace {

SndfileIo& Io(void* user) { return *static_cast<SndfileIo*>(user); }

sf_count_t Length(void* user) {
    SndfileIo& io = Io(user);
    if (io.length < 0) io.length = io.source.LengthUpTo(std::numeric_limits<int64_t>::max());
    return io.length;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    SndfileIo& io = Io(user);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = io.position;
    if (whence == SEEK_END) base = Length(user);
    if (base + offset < 0) return -1;
    io.position = base + offset;
    return io.position;
}

sf_count_t Read(void* buffer, sf_count_t count, void* user) {
    SndfileIo& io = Io(user);
    if (io.error != 0 || count <= 0) return 0;
    const ssize_t got = io.source.ReadAt(io.position, buffer, static_cast<size_t>(count));
    if (got < 0) {
        // EIO stands in for a zero errno, since 0 here means that no read failed.
        io.error = errno != 0 ? errno : EIO;
        return 0;
    }
    io.position += got;
    return got;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return Io(user).position; }

}  // namespace

SF_VIRTUAL_IO SndfileIo::Callbacks() { return SF_VIRTUAL_IO{Length, Seek, Read, Write, Tell}; }

}  // namespace media
