// What a run clears from a folder before it makes a temporary there: the temporaries that no
// live run holds, and nothing else; and how a run makes sure that the temporary it has just
// made is still its own once it holds the lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestKit.h"
#include "run/TemporaryFilesLeftBehind.h"

namespace {

class LeftBehind : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "s32conv-left-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (int fd : open_) ::close(fd);
        std::filesystem::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    // Opens the file and holds an exclusive lock on it, as a live run does.
    void Hold(const std::string& name) {
        const int fd = ::open(Path(name).c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        open_.push_back(fd);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    int Create(const std::string& name) {
        const int fd = ::open(Path(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        EXPECT_GE(fd, 0);
        open_.push_back(fd);
        return fd;
    }

    std::string dir_;
    std::vector<int> open_;
};

const std::string kRiffStart = std::string("RIFF\x26\0\0\0WAVEfmt ", 16);
const std::string kRf64Start = std::string("RF64\xff\xff\xff\xffWAVEds64", 16);
const std::string kAviStart = std::string("RIFF\x26\0\0\0AVI LIST", 16);

TEST_F(LeftBehind, GoWhenNoRunHoldsThemAndEverythingElseStays) {
    struct Case {
        const char* name;
        std::string bytes;
        bool held;
        bool removed;
    };
    const Case cases[] = {
        {".a.wav.s32conv-0000000a", kRiffStart, false, true},
        {".b.wav.s32conv-0000000b", kRf64Start, false, true},
        {".c.wav.s32conv-0000000c", "", false, true},          // killed before its header
        {".d.wav.s32conv-0000000d", "RI", false, true},        // ... or within it
        {".e.wav.s32conv-0000000e", kRiffStart, true, false},  // a live run's
        {".f.wav.s32conv-0000000f", "notes, not a WAV", false, false},
        {".g.wav.s32conv-00000010", kAviStart, false, false},
        {"h.wav.s32conv-00000011", kRiffStart, false, false},  // not hidden
        {".i.wav.s32conv-0000001", kRiffStart, false, false},  // not the form of the salt
        {".keep", kRiffStart, false, false},
        {"take.wav", kRiffStart, false, false},
    };
    for (const Case& c : cases) {
        Write(c.name, c.bytes);
        if (c.held) Hold(c.name);
    }
    // A link named like a temporary, to a WAV file, and a folder named like one.
    ASSERT_EQ(::symlink("take.wav", Path(".j.wav.s32conv-00000012").c_str()), 0);
    ASSERT_EQ(::mkdir(Path(".k.wav.s32conv-00000013").c_str(), 0777), 0);

    temporary_files::RemoveLeftBehind(dir_);

    std::vector<std::string> expected{".j.wav.s32conv-00000012", ".k.wav.s32conv-00000013"};
    for (const Case& c : cases)
        if (!c.removed) expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kit::DirectoryEntries(dir_), expected);
    std::string kept;
    std::getline(std::ifstream(Path(".f.wav.s32conv-0000000f")), kept);
    EXPECT_EQ(kept, "notes, not a WAV");
}

// The moment between the run's O_EXCL and its lock: a run clearing the folder may take the
// empty file for one left behind. The new file is the run's only when it holds the lock on
// the file that still has the name.
TEST_F(LeftBehind, ANewTemporaryIsTheRunsOnlyWhileItHasItsNameAndTheLock) {
    const std::string mine = ".mine.wav.s32conv-00000001";
    ASSERT_TRUE(temporary_files::LockNewTemporary(Create(mine), Path(mine)));
    temporary_files::RemoveLeftBehind(dir_);  // an empty file, but locked
    EXPECT_EQ(kit::DirectoryEntries(dir_), std::vector<std::string>{mine});

    // Locked by the run clearing the folder first, which then removes it.
    const std::string taken = ".taken.wav.s32conv-00000002";
    const int takenFd = Create(taken);
    Hold(taken);
    EXPECT_FALSE(temporary_files::LockNewTemporary(takenFd, Path(taken)));

    // Removed before the run locked it; and the name made anew by someone else.
    const std::string gone = ".gone.wav.s32conv-00000003";
    const int goneFd = Create(gone);
    ASSERT_EQ(::unlink(Path(gone).c_str()), 0);
    EXPECT_FALSE(temporary_files::LockNewTemporary(goneFd, Path(gone)));
    Write(gone, "");
    EXPECT_FALSE(temporary_files::LockNewTemporary(goneFd, Path(gone)));
}

}  // namespace
