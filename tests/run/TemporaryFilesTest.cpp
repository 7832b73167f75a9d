// What a program that ends at once removes: the temporary files of outputs that have no
// name yet, and nothing else (not an output that has its name).
#include <gtest/gtest.h>
#include <stdlib.h>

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

TEST_F(TemporaryFiles, RemoveAllTakesTheRegisteredFilesThatWereNotForgotten) {
    Touch("kept");
    Touch("forgotten");
    Touch("registered");
    temporary_files::Forget(temporary_files::Register(Path("forgotten")));
    const int slot = temporary_files::Register(Path("registered"));
    ASSERT_GE(slot, 0);
    temporary_files::RemoveAll();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"forgotten", "kept"}));
    temporary_files::Forget(slot);  // after RemoveAll the slot stays the handler's
}

TEST_F(TemporaryFiles, AnOutputIsRegisteredUntilItHasItsName) {
    const OutputFormat format{2, 48000};
    {
        OutputFile unnamed;
        ASSERT_TRUE(unnamed.Create(Path("a.wav"), RiffLayout(), format).Ok());
        ASSERT_EQ(Entries().size(), 1u);  // its temporary
        temporary_files::RemoveAll();
        EXPECT_TRUE(Entries().empty());
    }
    OutputFile named;
    ASSERT_TRUE(named.Create(Path("b.wav"), RiffLayout(), format).Ok());
    ASSERT_TRUE(named.Place(std::nullopt, std::nullopt).Ok());
    temporary_files::RemoveAll();
    EXPECT_EQ(Entries(), std::vector<std::string>{"b.wav"});
    EXPECT_TRUE(named.Finish().Ok());
}

}  // namespace
