// What a program that ends at once removes: the temporary files of outputs that have no
// name yet, and nothing else (not an output that has its name); and the blocks an output
// has reserved past its end, which it gives back. Once it begins, nothing in the process
// writes a block or names a file again. It runs in a child, as the program ends right after
// it: the files are shared, this process's state stays as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestKit.h"
#include "run/OutputTarget.h"
#include "run/TemporaryFiles.h"

namespace {

class TemporaryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "s32conv-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<std::string> Entries() const { return kit::DirectoryEntries(dir_); }
    void Touch(const std::string& name) const { std::ofstream(Path(name)) << "x"; }

    std::string dir_;
};

void EndAtOnceInAChild() {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        temporary_files::RemoveAll();
        const bool stillEnding =
            temporary_files::EndingAtOnce() && !temporary_files::BeginReservedWrite(-1);
        ::_exit(stillEnding ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a block or a name was allowed once the ending had begun";
}

TEST_F(TemporaryFiles, RemoveAllTakesTheRegisteredFilesThatWereNotForgotten) {
    Touch("kept");
    Touch("forgotten");
    Touch("registered");
    temporary_files::Forget(temporary_files::Register(Path("forgotten")));
    const int slot = temporary_files::Register(Path("registered"));
    ASSERT_GE(slot, 0);
    EndAtOnceInAChild();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"forgotten", "kept"}));
    temporary_files::Forget(slot);
}

TEST_F(TemporaryFiles, AnOutputWithoutItsNameLeavesNoEntryAndANamedOneStays) {
    const OutputFormat format{2, 48000};
    {
        // Unnamed where the file system has such files; else under a registered temporary.
        OutputFile unnamed;
        ASSERT_TRUE(unnamed.Create(Path("a.wav"), RiffLayout(), format).Ok());
        ASSERT_LE(Entries().size(), 1u);
        EndAtOnceInAChild();
        EXPECT_TRUE(Entries().empty());
    }
    OutputFile named;
    ASSERT_TRUE(named.Create(Path("b.wav"), RiffLayout(), format).Ok());
    ASSERT_TRUE(named.Place(std::nullopt, std::nullopt).Ok());
    EndAtOnceInAChild();
    EXPECT_EQ(Entries(), std::vector<std::string>{"b.wav"});
    EXPECT_TRUE(named.Finish().Ok());
}

// The blocks allocated to a file, in bytes.
int64_t Allocated(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return int64_t{info.st_blocks} * 512;
}

TEST_F(TemporaryFiles, RemoveAllGivesBackAReservationPastTheEnd) {
    const std::string path = Path("reserved.wav");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "RIFF", 4), 4);
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 8 << 20) != 0) {
        ::close(fd);
        GTEST_SKIP() << "the file system here reserves no blocks";
    }
    ASSERT_GE(Allocated(path), 8 << 20);
    const int slot = temporary_files::RegisterReservation(fd, 4);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(temporary_files::BeginReservedWrite(slot));
    ASSERT_EQ(::write(fd, "size", 4), 4);
    temporary_files::EndReservedWrite(slot, 8);
    ASSERT_EQ(::write(fd, "more", 4), 4);  // past what the header describes: cut
    EndAtOnceInAChild();
    EXPECT_LT(Allocated(path), 1 << 20);
    std::string kept;
    std::getline(std::ifstream(path), kept);
    EXPECT_EQ(kept, "RIFFsize");
    EXPECT_EQ(kit::DirectoryEntries(dir_), std::vector<std::string>{"reserved.wav"});
    temporary_files::ForgetReservation(slot);
    ::close(fd);
}

}  // namespace
