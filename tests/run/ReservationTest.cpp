// The blocks an output reserves ahead of its writes, on real files: a step ahead on a file
// system that allocates lazily, the next step as the writes come near its end, and back to
// the file's size at the end; nothing on tmpfs, and on a file system that cannot reserve
// (ramfs: no fallocate) the file grows as written, without a failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "TestKit.h"
#include "run/Reservation.h"

namespace {

constexpr uint64_t kHeader = 4096;
constexpr uint64_t kWrite = 1 << 20;
// Room for what a file system allocates besides the bytes: its last block, its metadata.
constexpr int64_t kSlack = 256 << 10;

struct FolderCase {
    const char* name;
    const char* mountType;  // mounted for the test; nullptr: a folder of /var/tmp's disk
    bool reserves;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

const FolderCase kFolders[] = {
    {"Disk", nullptr, true},
    // Reserving there costs memory and time for nothing: it is not done.
    {"Tmpfs", "tmpfs", false},
    // fallocate is refused (EOPNOTSUPP): nothing is reserved, the file grows as it would.
    {"Ramfs", "ramfs", false},
};

struct Sizes {
    int64_t length = -1;
    int64_t allocated = -1;
};

Sizes SizesOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {};
    return {info.st_size, int64_t{info.st_blocks} * 512};
}

class ReservationOn : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::path("/var/tmp") / "s32conv-reservation-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        dir_ = pattern;
        const FolderCase& c = GetParam();
        if (c.mountType != nullptr) {
            if (::mount("none", dir_.c_str(), c.mountType, 0, nullptr) != 0)
                GTEST_SKIP() << "cannot mount " << c.mountType << ": " << std::strerror(errno);
            mounted_ = true;
        } else if (!ReservesHere()) {
            GTEST_SKIP() << "/var/tmp's file system reserves nothing ahead";
        }
        fd_ = ::open((dir_ + "/out.wav").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        ASSERT_GE(fd_, 0) << std::strerror(errno);
    }
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Whether the disk folder is one where reserving pays and works: not tmpfs, and
    // fallocate keeps the size.
    bool ReservesHere() const {
        struct statfs where {};
        if (::statfs(dir_.c_str(), &where) != 0 || where.f_type == TMPFS_MAGIC) return false;
        const std::string probe = dir_ + "/probe";
        const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const bool reserves = fd >= 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
        if (fd >= 0) ::close(fd);
        ::unlink(probe.c_str());
        return reserves;
    }

    // One write of `count` bytes through the reservation, as the output's blocks go.
    void Append(Reservation& reservation, uint64_t count) {
        ASSERT_TRUE(reservation.BeginWrite());
        const std::vector<uint8_t> bytes(count, 0x5A);
        ASSERT_EQ(::write(fd_, bytes.data(), count), static_cast<ssize_t>(count));
        reservation.Appended(count);
        written_ += count;
        reservation.EndWrite(written_);
    }

    std::string dir_;
    bool mounted_ = false;
    int fd_ = -1;
    uint64_t written_ = 0;
};

TEST_P(ReservationOn, ReservesAStepAheadAndGivesBackTheRestAtTheEnd) {
    const bool reserves = GetParam().reserves;
    Reservation reservation;
    Append(reservation, kHeader);  // the header, before the reservation follows the file
    reservation.Follow(fd_, kHeader);
    const uint64_t planned = kHeader + 3 * Reservation::kStep;
    reservation.Reserve(planned);

    Sizes now = SizesOf(fd_);
    EXPECT_EQ(now.length, static_cast<int64_t>(kHeader)) << "reserving changed the file's size";
    if (reserves)
        EXPECT_GE(now.allocated, static_cast<int64_t>(kHeader + Reservation::kStep));
    else
        EXPECT_LE(now.allocated, static_cast<int64_t>(kHeader) + kSlack);

    // Past half the step, the next step is reserved ahead of the writes.
    while (written_ <= kHeader + Reservation::kStep / 2) Append(reservation, kWrite);
    now = SizesOf(fd_);
    EXPECT_EQ(now.length, static_cast<int64_t>(written_));
    if (reserves)
        EXPECT_GE(now.allocated, static_cast<int64_t>(written_ + Reservation::kStep));
    else
        EXPECT_LE(now.allocated, static_cast<int64_t>(written_) + kSlack);

    reservation.GiveBack(written_);
    reservation.Forget();
    now = SizesOf(fd_);
    EXPECT_EQ(now.length, static_cast<int64_t>(written_));
    EXPECT_LE(now.allocated, static_cast<int64_t>(written_) + kSlack) << "not given back";
}

INSTANTIATE_TEST_SUITE_P(Folders, ReservationOn, ::testing::ValuesIn(kFolders), kit::ParamName);

}  // namespace
