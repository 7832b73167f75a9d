// A file system made in a sparse image on a loop device and mounted for one test (exFAT
// through FUSE, ext4 with the mount options a test asks for, FAT); unmounted and detached
// again when it goes. Why() says what was missing when it could not be made.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CliHarness.h"

namespace faults {

// The program `name` in the folders where Debian installs these tools; "" when missing.
std::string Program(const char* name);

struct VolumeKind {
    const char* mkfs;  // the program that makes the file system, e.g. "mkfs.ext4"
    std::vector<std::string> mkfsOptions;
    const char* package;      // where mkfs (and the FUSE mounter) come from
    const char* fuseMounter;  // mounts it through FUSE; nullptr: mount(2) with `type`
    const char* type;         // for mount(2)
    std::string data;         // mount(2)'s options, e.g. "commit=5"
};

class LoopVolume {
public:
    explicit LoopVolume(const VolumeKind& kind, const char* size = "512M");
    ~LoopVolume();
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    bool Ready() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::string& Folder() const { return folder_; }
    // What survives a restart (mount(2) volumes): unmounts it, detaches the loop device and
    // mounts the image through a device attached anew. Through the old device the kernel
    // could hand back the superblock it had, shut down as it was, instead of reading the
    // image: one that outlives the unmount because another mount namespace copied the mount.
    bool Remount();

    // The flush requests the loop device has completed so far (a journal commit makes one
    // or two, and so does an fsync that needs none); nullopt where the kernel does not say.
    std::optional<uint64_t> Flushes() const;
    // The transactions the ext4 journal on the device has committed so far.
    std::optional<uint64_t> JournalCommits() const;
    // The device, its image, the mount at the folder and the devices before it, for the
    // message of a failed check.
    std::string Describe() const;

private:
    bool Ok(const cli_test::RunResult& r, const char* what);
    bool Attach();
    bool Mount();
    bool Unmount();
    void Detach();

    VolumeKind kind_;
    cli_test::TempDir dir_;
    std::string image_, folder_, device_, why_;
    dev_t rdev_ = 0;  // device_'s number, which the mounted folder's st_dev must be
    std::vector<std::string> history_;  // what became of the devices before this one
    bool mounted_ = false;
};

}  // namespace faults
