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
        // A cut that splits a four-byte character (U+1F3B5) drops its lead byte too.
        {"x\xF0\x9F\x8E\xB5"
         "ab",
         "x_32bit_4ch.wav"},
        // Bytes that no cut splits stay, whatever they are: Latin-1 "café.wav", a lead byte
        // whose character ends before the cut, a sequence that is no valid UTF-8 (overlong,
        // a surrogate), stray continuation bytes.
        {"caf\xE9.wav", "caf\xE9_32bit_4ch.wav"},
        {"caf\xC3.wav", "caf\xC3_32bit_4ch.wav"},
        {"x\xC0\xAF.wv", "x\xC0_32bit_4ch.wav"},
        {"x\xED\xA0\x80"
         "ab",
         "x\xED_32bit_4ch.wav"},
        {"x\x80\x80\x80\x80\x80", "x\x80_32bit_4ch.wav"},
    };
    for (const auto& [input, output] : cases) EXPECT_EQ(DefaultOutputName(input), output) << input;
}

TEST(OutputName, ADefaultForEachConversionSaysWhatItHolds) {
    EXPECT_EQ(DefaultOutputName("/m/take1.wav", OutputHolds::SameChannels), "/m/take1_32bit.wav");
    EXPECT_EQ(DefaultOutputName("/m/take1.wav", OutputHolds::FourChannels),
              "/m/take1_32bit_4ch.wav");
    EXPECT_EQ(DefaultOutputName("/m/録音テスト", OutputHolds::SameChannels), "/m/録音テ_32bit.wav");
    EXPECT_EQ(DefaultOutputName("caf\xE9.wav", OutputHolds::SameChannels), "caf\xE9_32bit.wav");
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

// The temporary name adds 18 bytes to the output's; where the folder takes no more, the
// copied part of the output's name gets shorter, and never ends in half a character.
TEST(OutputName, TheTemporaryNameFitsTheFolder) {
    const std::string mark = ".s32conv-0000002a";
    for (size_t length : {236u, 237u, 238u, 241u, 255u}) {
        const std::string name(length, 'a');
        const std::string temporary = TemporaryOutputName("dir/" + name, 42, 255);
        SCOPED_TRACE(length);
        EXPECT_EQ(temporary, std::string("dir/.").append(name, 0, 237) + mark);
        EXPECT_LE(SplitPath(temporary).name.size(), 255u);
    }
    // "é" is two bytes: the 237 bytes left for the name would split the 119th.
    std::string accents;
    for (int i = 0; i < 127; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(TemporaryOutputName(accents, 42, 255),
              std::string(".").append(accents, 0, 236) + mark);
    // A folder that takes short names only keeps the mark and the salt.
    EXPECT_EQ(TemporaryOutputName("name.wav", 42, 12), "." + mark);
}

// The names a later run may take for temporaries left behind: every name that
// TemporaryOutputName makes, and none that only looks like one.
TEST(OutputName, OnlyTheTemporaryNamesHaveTheirForm) {
    for (const std::string& name :
         {TemporaryOutputName("out.wav", 0x1234abcd), TemporaryOutputName("テスト.wav", 0),
          TemporaryOutputName("name.wav", 0xffffffff, 12),
          TemporaryOutputName(std::string(255, 'a'), 7, 255)})
        EXPECT_TRUE(IsTemporaryOutputName(name)) << name;
    for (const char* name :
         {"out.wav", ".out.wav", "out.wav.s32conv-1234abcd", ".out.wav.s32conv-1234abc",
          ".out.wav.s32conv-1234abcde", ".out.wav.s32conv-1234ABCD", ".out.wav.s32conv-1234abcg",
          ".out.wav.s32conv_1234abcd", ".out.wav.s32conv-1234abcd.wav", ".s32conv-1234abc"})
        EXPECT_FALSE(IsTemporaryOutputName(name)) << name;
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
        // The same for a link that leads nowhere: neither followed nor replaced.
        {"a dangling symbolic link",
         [](auto& name, auto&) { std::filesystem::create_symlink(name + ".gone", name); },
         Outcome::Done, Outcome::OutputDanglingLink, false},
        {"a loop of symbolic links",
         [](auto& name, auto&) { std::filesystem::create_symlink(name, name); }, Outcome::Done,
         Outcome::OutputDanglingLink, false},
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

// Every spelling of a folder leads to one place; the longest name is the folder's own.
TEST_F(JudgeOutputNameTest, ANameStandsForItsFolderAndItsLastPart) {
    std::filesystem::create_directory(Path("out"));
    std::filesystem::create_directory_symlink(Path("out"), Path("link"));
    const std::optional<NamePlace> place = PlaceOfName(Path("out/x.wav"));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->name, "x.wav");
    for (const std::string& spelling :
         {Path("./out/x.wav"), Path("out//x.wav"), Path("link/x.wav"), Path("out/../out/x.wav")})
        EXPECT_EQ(PlaceOfName(spelling), place) << spelling;
    EXPECT_NE(PlaceOfName(Path("out/y.wav")), place);
    EXPECT_NE(PlaceOfName(Path("x.wav")), place);
    EXPECT_FALSE(PlaceOfName(Path("missing/x.wav")));
    EXPECT_EQ(NameMaxBeside(Path("out/x.wav")), 255u);  // ext4 and tmpfs alike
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
