// readfault.so, preloaded into s32conv-cli by the read-error tests: the file named by
// S32CONV_READFAULT_FILE reads normally up to the byte offset S32CONV_READFAULT_OFFSET;
// a read that reaches past it delivers the bytes before it, and every read from there on
// fails with EIO, as a bad sector or an unplugged stick does. Other files are untouched.

// The shim defines pread and pread64 both: the build's 64-bit offset switch, which makes
// pread another name for pread64, must not apply here.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);

template <typename Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

struct Fault {
    bool armed = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t offset = 0;
};

const Fault& TheFault() {
    static const Fault fault = [] {
        Fault f;
        const char* file = std::getenv("S32CONV_READFAULT_FILE");
        const char* offset = std::getenv("S32CONV_READFAULT_OFFSET");
        struct stat info {};
        if (file == nullptr || offset == nullptr || ::stat(file, &info) != 0) return f;
        f.armed = true;
        f.device = info.st_dev;
        f.inode = info.st_ino;
        f.offset = static_cast<off_t>(std::strtoll(offset, nullptr, 10));
        return f;
    }();
    return fault;
}

bool IsTheFile(int fd) {
    const Fault& f = TheFault();
    struct stat info {};
    return f.armed && ::fstat(fd, &info) == 0 && info.st_dev == f.device && info.st_ino == f.inode;
}

// How many of `count` bytes at `at` may be read: -1 when the read starts at the fault.
ssize_t Allowed(int fd, size_t count, off_t at) {
    if (!IsTheFile(fd)) return static_cast<ssize_t>(count);
    const off_t fault = TheFault().offset;
    if (at >= fault) return -1;
    return static_cast<ssize_t>(std::min<off_t>(static_cast<off_t>(count), fault - at));
}

template <typename Fn, typename Offset>
ssize_t FaultyPread(Fn next, int fd, void* buffer, size_t count, Offset at) {
    const ssize_t allowed = Allowed(fd, count, static_cast<off_t>(at));
    if (allowed < 0) {
        errno = EIO;
        return -1;
    }
    return next(fd, buffer, static_cast<size_t>(allowed), at);
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
    static const ReadFn next = Next<ReadFn>("read");
    const ssize_t allowed =
        IsTheFile(fd) ? Allowed(fd, count, ::lseek(fd, 0, SEEK_CUR)) : static_cast<ssize_t>(count);
    if (allowed < 0) {
        errno = EIO;
        return -1;
    }
    return next(fd, buffer, static_cast<size_t>(allowed));
}

ssize_t pread(int fd, void* buffer, size_t count, off_t at) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return FaultyPread(next, fd, buffer, count, at);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t at) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    return FaultyPread(next, fd, buffer, count, at);
}

}  // extern "C"
