#include "LoopVolume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace faults {

namespace {

// How long an unmount that finds the volume in use is tried again: a process that walks
// through the folder (a scan of the temporary folder, say) holds it only for a moment.
constexpr std::chrono::seconds kUnmountDeadline{30};

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string Numbers(dev_t device) {
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// Where the kernel describes a block device: /sys/dev/block/MAJOR:MINOR/.
std::string SysBlock(dev_t device, const std::string& leaf) {
    return "/sys/dev/block/" + Numbers(device) + "/" + leaf;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// The processes whose working folder, root or open files lie in `folder`: what keeps an
// unmount from happening.
std::string HoldersOf(const std::string& folder) {
    std::string found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return "(no /proc)";
    auto within = [&](const std::string& link) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        const std::string path(target, static_cast<size_t>(n));
        return path == folder || path.rfind(folder + "/", 0) == 0;
    };
    while (const dirent* entry = ::readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string base = "/proc/" + pid + "/";
        std::string how;
        if (within(base + "cwd")) how += " cwd";
        if (within(base + "root")) how += " root";
        if (DIR* fds = ::opendir((base + "fd").c_str())) {
            while (const dirent* fd = ::readdir(fds))
                if (fd->d_name[0] != '.' && within(base + "fd/" + fd->d_name))
                    how += std::string(" fd ") + fd->d_name;
            ::closedir(fds);
        }
        if (!how.empty())
            found += " " + pid + " (" + FirstLine(ReadText(base + "comm")) + ":" + how + ")";
    }
    ::closedir(proc);
    return found.empty() ? " none found" : found;
}

// The line of /proc/self/mountinfo for the mount on top at `folder`, without its numbers.
std::string MountAt(const std::string& folder) {
    std::ifstream lines("/proc/self/mountinfo");
    std::string top;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        fields >> id >> parent >> numbers >> root >> point;
        if (point == folder) top = numbers + " " + line.substr(line.find(" - ") + 3);
    }
    return top;
}

}  // namespace

// Looks in fixed folders instead of PATH, which may lack the sbin ones; the first executable match
// wins, and "" means none.
std::string Program(const char* name) {
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
        const std::string path = std::string(folder) + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

LoopVolume::LoopVolume(const VolumeKind& kind, const char* size) : kind_(kind) {
    const std::string mkfs = Program(kind.mkfs), losetup = Program("losetup");
    if (::geteuid() != 0) {
        why_ = "loop devices and mounts need root";
        return;
    }
    if (mkfs.empty() || losetup.empty() ||
        (kind.fuseMounter != nullptr && Program(kind.fuseMounter).empty())) {
        why_ = std::string(kind.mkfs) + ", losetup or the mounter missing (" + kind.package + ")";
        return;
    }
    image_ = dir_.File("volume.img");
    folder_ = dir_.File("mnt");
    std::vector<std::string> make = {mkfs};
    make.insert(make.end(), kind.mkfsOptions.begin(), kind.mkfsOptions.end());
    make.push_back(image_);
    // Sparse: only what is written takes room.
    if (!Ok(cli_test::Run({"/usr/bin/truncate", "-s", size, image_}), "truncate") ||
        !Ok(cli_test::Run(make), kind.mkfs) || ::mkdir(folder_.c_str(), 0777) != 0)
        return;
    image_ = RealPath(image_);
    if (Attach()) mounted_ = Mount();
}

LoopVolume::~LoopVolume() {
    if (mounted_ && !Unmount()) ::umount2(folder_.c_str(), MNT_DETACH);
    Detach();
}

// One call finds a free device and attaches the image, so that tests attaching devices at
// the same moment cannot be given the same one; the kernel then says which file it reads.
bool LoopVolume::Attach() {
    const cli_test::RunResult attached =
        cli_test::Run({Program("losetup"), "--find", "--show", image_});
    if (!Ok(attached, "no loop device: losetup")) return false;
    device_ = FirstLine(attached.out);
    struct stat info {};
    if (::stat(device_.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) {
        why_ = "losetup named " + device_ + ", which is no block device";
        device_.clear();
        return false;
    }
    rdev_ = info.st_rdev;
    const std::string backing = FirstLine(ReadText(SysBlock(rdev_, "loop/backing_file")));
    if (backing != image_) {
        why_ = device_ + " reads " + backing + ", not " + image_;
        device_.clear();  // not this volume's to detach
        return false;
    }
    return true;
}

bool LoopVolume::Mount() {
    if (kind_.fuseMounter != nullptr)
        return Ok(cli_test::Run({Program(kind_.fuseMounter), device_, folder_}),
                  "cannot mount through FUSE");
    if (::mount(device_.c_str(), folder_.c_str(), kind_.type, 0, kind_.data.c_str()) != 0) {
        why_ = std::string("cannot mount ") + kind_.type + ": " + std::strerror(errno);
        return false;
    }
    // What the folder shows now is the file system on this device.
    struct stat at {};
    if (::stat(folder_.c_str(), &at) == 0 && at.st_dev == rdev_) return true;
    why_ = "mounted " + device_ + " (" + Numbers(rdev_) + ") at " + folder_ + ", which shows " +
           Numbers(at.st_dev);
    ::umount2(folder_.c_str(), MNT_DETACH);
    return false;
}

bool LoopVolume::Unmount() {
    const auto start = std::chrono::steady_clock::now();
    std::string holders;  // who held the volume at the first refusal
    while (::umount2(folder_.c_str(), 0) != 0) {
        const int error = errno;
        if (holders.empty()) holders = HoldersOf(folder_);
        if (error != EBUSY || std::chrono::steady_clock::now() - start > kUnmountDeadline) {
            why_ = "cannot unmount " + folder_ + ": " + std::strerror(error) + "; held by" +
                   holders + ", then by" + HoldersOf(folder_);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!holders.empty()) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        history_.push_back("the unmount of " + device_ + " waited " +
                           std::to_string(waited.count()) + " ms, held by" + holders);
    }
    mounted_ = false;
    return true;
}

// A device that a file system still holds goes once it lets go (the kernel defers it).
void LoopVolume::Detach() {
    if (device_.empty()) return;
    cli_test::Run({Program("losetup"), "-d", device_});
    device_.clear();
}

bool LoopVolume::Remount() {
    if (!mounted_ || kind_.fuseMounter != nullptr) {
        why_ = "only a volume mounted through mount(2) can be mounted again";
        return false;
    }
    if (!Unmount()) return false;
    // A device that a superblock still holds cannot be opened exclusively.
    const int fd = ::open(device_.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    history_.push_back(device_ + (fd >= 0 ? " was let go at the unmount"
                                          : std::string(" was still held after the unmount (") +
                                                std::strerror(errno) + ")"));
    if (fd >= 0) ::close(fd);
    Detach();
    mounted_ = Attach() && Mount();
    return mounted_;
}

std::optional<uint64_t> LoopVolume::Flushes() const {
    // The fields of the block device's statistics; the 16th counts completed flushes.
    std::istringstream fields(ReadText(SysBlock(rdev_, "stat")));
    uint64_t value = 0;
    for (int i = 0; i < 16; ++i)
        if (!(fields >> value)) return std::nullopt;
    return value;
}

std::optional<uint64_t> LoopVolume::JournalCommits() const {
    // /proc/fs/jbd2/DEVICE-INODE/info starts with "N transactions".
    const std::string name = device_.substr(device_.rfind('/') + 1) + "-";
    DIR* journals = ::opendir("/proc/fs/jbd2");
    if (journals == nullptr) return std::nullopt;
    std::optional<uint64_t> commits;
    while (const dirent* entry = ::readdir(journals)) {
        if (std::string(entry->d_name).rfind(name, 0) != 0) continue;
        std::istringstream info(ReadText(std::string("/proc/fs/jbd2/") + entry->d_name + "/info"));
        uint64_t count = 0;
        if (info >> count) commits = count;
    }
    ::closedir(journals);
    return commits;
}

std::string LoopVolume::Describe() const {
    std::string text = device_.empty() ? "no device" : device_ + " (" + Numbers(rdev_) + ")";
    text += " on " + image_ + "; at " + folder_ + ": ";
    const std::string mount = MountAt(folder_);
    text += mount.empty() ? "nothing mounted" : mount;
    for (const std::string& before : history_) text += "; " + before;
    return text;
}

bool LoopVolume::Ok(const cli_test::RunResult& r, const char* what) {
    if (r.exitCode == 0) return true;
    why_ = std::string(what) + ": " + r.err;
    return false;
}

}  // namespace faults
