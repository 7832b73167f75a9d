// A file system made in a sparse image on a loop device and mounted for one test (exFAT
// through FUSE, ext4 with the mount options a test asks for, FAT); unmounted and detached
// again when it goes. Why() says what was missing when it could not be made.
#pragma once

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
    // Unmounts it and mounts it again (mount(2) volumes): what survives a restart.
    bool Remount();

private:
    bool Ok(const cli_test::RunResult& r, const char* what);
    bool Mount();

    VolumeKind kind_;
    cli_test::TempDir dir_;
    std::string folder_, device_, why_;
    bool mounted_ = false;
};

}  // namespace faults
