#include "FuzzFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

void Fail(const std::string& what) {
    std::fprintf(stderr, "s32conv_fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

bool IsPresent(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

Bytes ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(Reason("cannot open", path));
    Bytes bytes;
    uint8_t block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail(Reason("cannot read", path));
        if (got == 0) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    ::close(fd);
    return bytes;
}

void WriteWhole(const std::string& path, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail(Reason("cannot create", path));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) Fail(Reason("cannot write", path));
        done += static_cast<size_t>(put);
    }
    if (::close(fd) != 0) Fail(Reason("cannot close", path));
}

std::vector<std::string> FolderEntries(const std::string& dir) {
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) Fail(Reason("cannot list", dir));
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    return names;
}

void RemoveEntries(const std::string& dir) {
    for (const std::string& name : FolderEntries(dir)) {
        const std::string path = dir + "/" + name;
        if (::unlink(path.c_str()) != 0) Fail(Reason("cannot remove", path));
    }
}

int CountOpenDescriptors() { return static_cast<int>(FolderEntries("/proc/self/fd").size()); }

void CheckNoDescriptorLeft(int before) {
    const int after = CountOpenDescriptors();
    if (after != before)
        Fail("descriptors open before the input: " + std::to_string(before) +
             ", after: " + std::to_string(after));
}

namespace {

std::string g_privateFolder;

void RemovePrivateFolder() {
    RemoveEntries(g_privateFolder);
    ::rmdir(g_privateFolder.c_str());
}

}  // namespace

const std::string& PrivateFolder() {
    if (!g_privateFolder.empty()) return g_privateFolder;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/s32conv-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail("cannot create a folder from " + pattern + ": " + std::strerror(errno));
    g_privateFolder = pattern;
    std::atexit(RemovePrivateFolder);
    return g_privateFolder;
}
