/*
 * Makes a small file system of a chosen kind inside an image file and mounts it through a loop
 * device, for tests that need a real volume. The constructor runs the steps in order: find the
 * tools, size the image, format it, attach it, mount it. Failures of the tools and of mounting
 * leave their reason in why_. The destructor undoes the mount before the device, since a mounted
 * device is still in use.
 */
#include "LoopVolume.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace faults {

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
    const std::string image = dir_.File("volume.img");
    folder_ = dir_.File("mnt");
    std::vector<std::string> make = {mkfs};
    make.insert(make.end(), kind.mkfsOptions.begin(), kind.mkfsOptions.end());
    make.push_back(image);
    // Sparse: only what is written takes room.
    if (!Ok(cli_test::Run({"/usr/bin/truncate", "-s", size, image}), "truncate") ||
        !Ok(cli_test::Run(make), kind.mkfs) || ::mkdir(folder_.c_str(), 0777) != 0)
        return;
    const cli_test::RunResult attached = cli_test::Run({losetup, "-f", "--show", image});
    if (!Ok(attached, "no loop device: losetup")) return;
    // losetup prints the device's path and a newline; the newline must not become part of the
    // path.
    device_ = attached.out.substr(0, attached.out.find('\n'));
    mounted_ = Mount();
}

LoopVolume::~LoopVolume() {
    // If a plain unmount fails, for instance because a file is still open, the lazy one detaches
    // the folder at once.
    if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
    if (!device_.empty()) cli_test::Run({Program("losetup"), "-d", device_});
}

bool LoopVolume::Mount() {
    if (kind_.fuseMounter != nullptr)
        return Ok(cli_test::Run({Program(kind_.fuseMounter), device_, folder_}),
                  "cannot mount through FUSE");
    if (::mount(device_.c_str(), folder_.c_str(), kind_.type, 0, kind_.data.c_str()) == 0)
        return true;
    why_ = std::string("cannot mount ") + kind_.type + ": " + std::strerror(errno);
    return false;
}

bool LoopVolume::Remount() {
    // Only kernel mounts are cycled here; a FUSE volume gets false with why_ unchanged.
    if (!mounted_ || kind_.fuseMounter != nullptr) return false;
    mounted_ = false;
    if (::umount2(folder_.c_str(), 0) != 0) {
        why_ = std::string("cannot unmount: ") + std::strerror(errno);
        return false;
    }
    mounted_ = Mount();
    return mounted_;
}

bool LoopVolume::Ok(const cli_test::RunResult& r, const char* what) {
    if (r.exitCode == 0) return true;
    why_ = std::string(what) + ": " + r.err;
    return false;
}

}  // namespace faults
