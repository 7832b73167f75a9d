#include "run/FileLimits.h"

#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "run/OutputName.h"

namespace {

// The largest file of the file system at `folder`, 0 for none known. The C library answers
// 32 bits for every file system it does not know (tmpfs, FUSE and NFS among them), most of
// which hold far larger files: a 32-bit answer is believed from FAT only, whose files end
// at 4 GiB - 1 (its sizes are unsigned).
uint64_t LargestFileAt(const std::string& folder) {
    const long bits = ::pathconf(folder.c_str(), _PC_FILESIZEBITS);
    struct statfs where {};
    if (bits <= 0 || bits >= 64 || ::statfs(folder.c_str(), &where) != 0) return 0;
    if (bits == 32 && where.f_type != MSDOS_SUPER_MAGIC) return 0;
    return (uint64_t{1} << bits) - 1;
}

std::string Detail(uint64_t planned, uint64_t limit, const char* what) {
    return "would be " + std::to_string(planned) + " bytes, more than the " +
           std::to_string(limit) + " bytes " + what + "; nothing was written";
}

}  // namespace

Result CheckFileSizeLimits(const std::string& name, uint64_t plannedBytes) {
    struct rlimit process {};
    if (::getrlimit(RLIMIT_FSIZE, &process) == 0 && process.rlim_cur != RLIM_INFINITY &&
        plannedBytes > process.rlim_cur)
        return {Outcome::OutputPastFileLimit, 0,
                Detail(plannedBytes, process.rlim_cur, "that the file-size limit allows")};
    const std::string folder = SplitPath(name).folder;
    const uint64_t largest = LargestFileAt(folder.empty() ? "." : folder);
    if (largest > 0 && plannedBytes > largest)
        return {Outcome::OutputPastFileLimit, 0,
                Detail(plannedBytes, largest, "that a file on its file system can hold")};
    return {};
}
