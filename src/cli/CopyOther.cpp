#include "CopyOther.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Closes its descriptor when it goes.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

std::string Because(const std::string& file, const char* what) {
    return file + ": " + what + ": " + std::strerror(errno);
}

// Gives `temporary` the name `to` only where no file has it: a file that came meanwhile
// stays. Where the file system takes neither a rename that refuses to replace nor a hard
// link (FAT), a plain rename after a last look.
std::string TakeFreeName(const std::string& temporary, const std::string& to) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return "";
    if (errno == EEXIST) return to + ": exists; not copied (-y replaces it)";
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        if (::link(temporary.c_str(), to.c_str()) == 0) {
            ::unlink(temporary.c_str());
            return "";
        }
        if (errno == EEXIST) return to + ": exists; not copied (-y replaces it)";
        if (errno == EPERM || errno == EOPNOTSUPP) {
            if (::access(to.c_str(), F_OK) == 0) return to + ": exists; not copied (-y replaces it)";
            if (::rename(temporary.c_str(), to.c_str()) == 0) return "";
        }
    }
    return Because(to, "cannot be named");
}

}  // namespace

std::string CopyDurably(const std::string& from, const std::string& to, bool replace) {
    if (!replace && ::access(to.c_str(), F_OK) == 0)
        return to + ": exists; not copied (-y replaces it)";
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return Because(from, "cannot be opened");
    struct stat info {};
    if (::fstat(in.fd, &info) != 0) return Because(from, "cannot be read");

    std::string temporary = FolderOf(to) + "/." + BaseOf(to) + ".s32conv-copy-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    Fd out{::mkostemp(name.data(), O_CLOEXEC)};
    if (out.fd < 0) return Because(to, "cannot be created");
    temporary = name.data();
    const auto fail = [&](const char* what) {
        std::string line = Because(to, what);
        ::unlink(temporary.c_str());
        return line;
    };
    (void)::fchmod(out.fd, info.st_mode & 07777);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            std::string line = Because(from, "cannot be read");
            ::unlink(temporary.c_str());
            return line;
        }
        if (got == 0) break;
        if (!WriteAll(out.fd, buffer.data(), static_cast<size_t>(got)))
            return fail("cannot be written");
    }
    // The copy has its original's modification time, by which --update knows it.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    (void)::futimens(out.fd, times);
    if (::fsync(out.fd) != 0) return fail("cannot be flushed");
    if (replace) {
        if (::rename(temporary.c_str(), to.c_str()) != 0) return fail("cannot be named");
    } else if (const std::string refused = TakeFreeName(temporary, to); !refused.empty()) {
        ::unlink(temporary.c_str());
        return refused;
    }
    Fd folder{::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0 || ::fsync(folder.fd) != 0) return Because(FolderOf(to), "cannot be flushed");
    return "";
}

bool CopyUpToDate(const std::string& from, const std::string& to) {
    struct stat source {}, copy {};
    if (::stat(from.c_str(), &source) != 0 || ::stat(to.c_str(), &copy) != 0) return false;
    return S_ISREG(copy.st_mode) && copy.st_size == source.st_size &&
           copy.st_mtim.tv_sec == source.st_mtim.tv_sec &&
           copy.st_mtim.tv_nsec == source.st_mtim.tv_nsec;
}
