// stopbeforerename.so, preloaded into s32conv-cli by the tests of a file that takes the
// output name after the question: the program stops itself (SIGSTOP) at its first
// renameat2 or linkat, the call that gives a new output its name, so that the test can make
// the file appear at that moment and then let it go on. The call itself then does what the
// file system does (EINVAL for renameat2's flags on exFAT, and the program's other ways from
// there).
// With S32CONV_STOP_AT=CALL (fdatasync, linkat, renameat2, unlink or fsync) it stops at the
// first call of that name instead: the moments of a replacement at which the tests kill it.
// With S32CONV_FSIZE_AT_NAMING=BYTES it sets the file-size limit (RLIMIT_FSIZE) to BYTES at
// that moment instead of stopping: a limit that comes after the run checked its planned
// size against the limits it knew, so that a write meets it part way, as when another
// program lowers it.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

using RenameFn = int (*)(int, const char*, int, const char*, unsigned int);
using LinkFn = int (*)(int, const char*, int, const char*, int);

std::atomic<bool> done{false};

// Called before `call` does its work.
void At(const char* call) {
    const char* stopAt = std::getenv("S32CONV_STOP_AT");
    const bool naming = std::strcmp(call, "renameat2") == 0 || std::strcmp(call, "linkat") == 0;
    if (stopAt ? std::strcmp(stopAt, call) != 0 : !naming) return;
    if (done.exchange(true)) return;
    if (const char* bytes = std::getenv("S32CONV_FSIZE_AT_NAMING")) {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = std::strtoull(bytes, nullptr, 10);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return;
    }
    ::raise(SIGSTOP);
}

template <typename Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) {
    At("renameat2");
    static const auto next = Next<RenameFn>("renameat2");
    return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    At("linkat");
    static const auto next = Next<LinkFn>("linkat");
    return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int unlink(const char* path) {
    At("unlink");
    static const auto next = Next<int (*)(const char*)>("unlink");
    return next(path);
}

extern "C" int fdatasync(int fd) {
    At("fdatasync");
    static const auto next = Next<int (*)(int)>("fdatasync");
    return next(fd);
}

extern "C" int fsync(int fd) {
    At("fsync");
    static const auto next = Next<int (*)(int)>("fsync");
    return next(fd);
}
