#include "run/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

OpenedInput OpenForReading(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        // A socket cannot be opened at all (ENXIO): it is no file either.
        const bool socket = ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
        return {-1, socket ? 0 : error, socket};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool directory = S_ISDIR(info.st_mode);
        ::close(fd);
        return {-1, directory ? EISDIR : 0, !directory};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, 0, false};
}

FILE* OpenTextForReading(const std::string& path, OpenedInput& how) {
    how = OpenForReading(path);
    if (how.fd < 0) return nullptr;
    FILE* stream = ::fdopen(how.fd, "rt");
    if (stream == nullptr) {
        how.error = errno;
        ::close(how.fd);
    }
    return stream;
}

bool WriteFully(int fd, const void* buffer, size_t count, const std::atomic<int>* stop) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR && (stop == nullptr || *stop == 0)) continue;
        if (put < 0) return false;
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

int FlushData(int fd) {
    while (::fdatasync(fd) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

int OpenFolderOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int FlushFolder(int folder) {
    while (::fsync(folder) != 0) {
        if (errno == EINTR) continue;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
        break;
    }
    return 0;
}

int FlushFolderOf(const std::string& name) {
    const int fd = OpenFolderOf(name);
    if (fd < 0) return errno;
    const int error = FlushFolder(fd);
    ::close(fd);
    return error;
}
