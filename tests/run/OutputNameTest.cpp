// The output's names: the default name, the name under -d, the temporary name, and what a
// chosen name is judged to hold, on real files of every kind a name can lead to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "run/OutputName.h"

namespace {

TEST(OutputName, SplitPathCutsAfterTheLastSlash) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/music/take1.wav", "/music/", "take1.wav"},
        {"a/b/c", "a/b/", "c"},
        {"take1.wav", "", "take1.wav"},
        {"/x", "/", "x"},
        {"folder/", "folder/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
    }
}

TEST(OutputName, TheDefaultDropsTheLastFourBytesButNoHalfCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"/music/take1.wav", "/music/take1_32bit_4ch.wav"},
        {"/music/take1.wave", "/music/take1._32bit_4ch.wav"},
        {"/music/take12345", "/music/take1_32bit_4ch.wav"},
        // Four bytes cut into "ス": it goes whole. "ト" and "1" are exactly four bytes.
        {"/music/録音テスト", "/music/録音テ_32bit_4ch.wav"},
        {"/music/録音テスト1", "/music/録音テス_32bit_4ch.wav"},
        {"/music/テスト.wav", "/music/テスト_32bit_4ch.wav"},
        // The cut never reaches into the folder: the suffix stays beside the input.
        {"/music/x.w", "/music/_32bit_4ch.wav"},
        {"/music/abcd", "/music/_32bit_4ch.wav"},
        {"/録音/録", "/録音/_32bit_4ch.wav"},
        // A path of four bytes or fewer leaves the suffix alone.
        {"a.wv", "_32bit_4ch.wav"},
        {"", "_32bit_4ch.wav"},
    };
    for (const auto& [input, output] : cases) EXPECT_EQ(DefaultOutputName(input), output) << input;
}

TEST(OutputName, UnderAFolderTheDefaultKeepsItsFileName) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"out", "/music/take1_32bit_4ch.wav", "out/take1_32bit_4ch.wav"},
        {"out/", "/music/take1_32bit_4ch.wav", "out/take1_32bit_4ch.wav"},
        {"/", "take1_32bit_4ch.wav", "/take1_32bit_4ch.wav"},
        {"/srv/a b", "../x/テスト_32bit_4ch.wav", "/srv/a b/テスト_32bit_4ch.wav"},
    };
    for (const auto& [folder, defaultName, output] : cases)
        EXPECT_EQ(OutputNameInFolder(folder, defaultName), output) << folder << " " << defaultName;
}

TEST(OutputName, TheTemporaryNameIsHiddenBesideTheOutput) {
    const std::tuple<const char*, uint32_t, const char*> cases[] = {
        {"/music/out.wav", 0x1234abcd, "/music/.out.wav.s32conv-1234abcd"},
        {"out.wav", 0, ".out.wav.s32conv-00000000"},
        {"a/b/テスト.wav", 0xffffffff, "a/b/.テスト.wav.s32conv-ffffffff"},
    };
    for (const auto& [name, salt, temporary] : cases)
        EXPECT_EQ(TemporaryOutputName(name, salt), temporary) << name;
}

// A scratch folder with the input in it.
class JudgeOutputNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "s32conv-run-").string() +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                              "-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
        dir_ = pattern;
        input = Write("in.wav");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Write(const std::string& name) const {
        std::ofstream(Path(name)) << "RIFF";
        return Path(name);
    }

    std::filesystem::path dir_;
    std::string input;
};

struct NameCase {
    const char* what;
    std::function<void(const std::string& name, const std::string& input)> make;
    Outcome whenChosen;
    Outcome whenCreated;
    bool replaceable;  // a regular file under a usable name
};

TEST_F(JudgeOutputNameTest, SaysWhatTheNameHolds) {
    const NameCase cases[] = {
        {"a missing name", [](auto&, auto&) {}, Outcome::Done, Outcome::Done, false},
        {"a regular file", [](auto& name, auto&) { std::ofstream(name) << "old"; }, Outcome::Done,
         Outcome::Done, true},
        {"the input under a hard link",
         [](auto& name, auto& in) { std::filesystem::create_hard_link(in, name); },
         Outcome::OutputIsInput, Outcome::OutputIsInput, false},
        {"the input under a symbolic link",
         [](auto& name, auto& in) { std::filesystem::create_symlink(in, name); },
         Outcome::OutputIsInput, Outcome::OutputIsInput, false},
        {"a FIFO", [](auto& name, auto&) { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); },
         Outcome::OutputNotRegular, Outcome::OutputNotRegular, false},
        // (2) deletes no folder and lets the choice through; the conversion refuses it.
        {"a folder", [](auto& name, auto&) { std::filesystem::create_directory(name); },
         Outcome::Done, Outcome::OutputNotRegular, false},
    };
    int n = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = Path("out" + std::to_string(n++) + ".wav");
        c.make(name, input);
        const std::optional<FileId> in = IdOfName(input);
        ASSERT_TRUE(in);
        for (const auto& [when, expected] : {std::pair{NameJudged::WhenChosen, c.whenChosen},
                                             std::pair{NameJudged::WhenCreated, c.whenCreated}}) {
            SCOPED_TRACE(when == NameJudged::WhenChosen ? "when chosen" : "when created");
            const OutputNameJudgement judged = JudgeOutputName(name, in, when);
            EXPECT_EQ(judged.outcome, expected);
            EXPECT_EQ(judged.existing.has_value(), c.replaceable);
            if (c.replaceable) {
                EXPECT_EQ(judged.existing, IdOfName(name));
            }
        }
        // Judged against no input (a stream), nothing under the name is the input.
        EXPECT_NE(JudgeOutputName(name, std::nullopt, NameJudged::WhenCreated).outcome,
                  Outcome::OutputIsInput);
    }
}

// The file a run actually opened is the input, whatever name led to it.
TEST_F(JudgeOutputNameTest, TheOpenedInputIsKnownByItsDescriptor) {
    const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string link = Path("link.wav");
    std::filesystem::create_hard_link(input, link);
    EXPECT_EQ(JudgeOutputName(link, IdOfOpenFile(fd), NameJudged::WhenCreated).outcome,
              Outcome::OutputIsInput);
    // Once the name leads to another file, it is a file like any other.
    std::filesystem::remove(link);
    Write("link.wav");
    EXPECT_EQ(JudgeOutputName(link, IdOfOpenFile(fd), NameJudged::WhenCreated).outcome,
              Outcome::Done);
    ::close(fd);
}

// A running conversion holds its output's lock for the whole run.
TEST_F(JudgeOutputNameTest, AFileAnotherRunHoldsIsBusyUntilItLetsGo) {
    const std::string name = Write("out.wav");
    const int run = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(run, 0);
    ASSERT_EQ(::flock(run, LOCK_EX | LOCK_NB), 0);
    for (NameJudged when : {NameJudged::WhenChosen, NameJudged::WhenCreated}) {
        const OutputNameJudgement judged = JudgeOutputName(name, IdOfName(input), when);
        EXPECT_EQ(judged.outcome, Outcome::OutputBusy);
        EXPECT_FALSE(judged.existing);
    }
    EXPECT_TRUE(OutputInUse(name));
    ::close(run);
    EXPECT_FALSE(OutputInUse(name));
    EXPECT_EQ(JudgeOutputName(name, IdOfName(input), NameJudged::WhenCreated).outcome,
              Outcome::Done);
}

}  // namespace
