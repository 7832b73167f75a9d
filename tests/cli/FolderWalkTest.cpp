// A folder as INPUT: its audio files, found in sorted order without following symbolic
// links to folders, each converted into the tree under -d at the place it has in the
// folder; the other files counted; a folder without -d is a usage error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "CliHarness.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

const kit::Format kTrack{.channels = 2, .rate = 44100, .bits = 16};

// Every file under `root` (not following links), relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
    std::set<std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory() || e.is_symlink())
            files.insert(fs::relative(e.path(), root).string());
    return files;
}

// A library of two artists of two albums of two WAV tracks, names with blanks and accents,
// and a FLAC track in one album; a cover and a cue sheet; a link to an artist's folder and
// one back up (a loop, were it followed).
class FolderWalk : public ::testing::Test {
protected:
    void SetUp() override {
        uint32_t seed = 1;
        for (const char* artist : {"Ärtist Öne", "Artist Two"})
            for (const char* album : {"Album 1", "Älbum 2"}) {
                const std::string folder = music + "/" + artist + "/" + album;
                fs::create_directories(folder);
                for (const char* track : {"01 Intro.wav", "02 Song é.WAV"}) {
                    const std::string relative =
                        std::string(artist) + "/" + album + "/" + track;
                    WriteFile(music + "/" + relative, kit::NoiseWav(kTrack, 300, seed++));
                    tracks.push_back(relative);
                    samplesOf[relative] = music + "/" + relative;
                }
            }
        WriteFile(music + "/Ärtist Öne/Album 1/cover.jpg", Bytes(100, 0xff));
        WriteFile(music + "/Ärtist Öne/Album 1/album.cue", Bytes(10, 'x'));
        fs::create_directory_symlink("Artist Two", music + "/Linked Artist");
        fs::create_directory_symlink("..", music + "/Artist Two/Album 1/up");
        ASSERT_EQ(::access(FLAC_PATH, X_OK), 0) << "no flac: " << FLAC_PATH;
        const std::string wav = dir.File("bonus.wav");
        WriteFile(wav, kit::NoiseWav(kTrack, 300, 99));
        const std::string flac = "Artist Two/Album 1/03 Bonus.flac";
        ASSERT_EQ(cli_test::Run({FLAC_PATH, "-s", "-o", music + "/" + flac, wav}).exitCode, 0);
        tracks.push_back(flac);
        samplesOf[flac] = wav;
        std::sort(tracks.begin(), tracks.end());
    }

    // The output each track gets under `out`: its extension replaced.
    static std::string OutputOf(const std::string& track, const std::string& suffix) {
        return track.substr(0, track.rfind('.')) + suffix;
    }

    TempDir dir;
    const std::string music = dir.File("Music");
    const std::string out = dir.File("out");
    std::vector<std::string> tracks;  // relative to music
    std::map<std::string, std::string> samplesOf;  // the WAV file each track's samples are
};

TEST_F(FolderWalk, MirrorsTheTreeUnderTheOutputFolder) {
    struct Case {
        std::vector<std::string> options;
        std::string spelling;  // of the folder INPUT, relative to the test's folder
        const char* suffix;
    };
    const Case cases[] = {
        {{}, "Music", "_32bit.wav"},
        {{"-j", "3"}, "Music/", "_32bit.wav"},
        {{"-4", "-j", "2"}, "./Music//", "_32bit_4ch.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelling);
        fs::remove_all(out);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-d", "out", c.spelling});
        const RunResult r = RunCli(args, {.workingDir = dir.Path(), .log = true});
        EXPECT_EQ(r.exitCode, 0) << r.err;

        std::set<std::string> expected;
        for (const std::string& track : tracks) expected.insert(OutputOf(track, c.suffix));
        // Same-named tracks of other albums each have their own output; nothing comes
        // through the links; the FLAC file's output has its extension replaced.
        EXPECT_EQ(FilesUnder(out), expected);
        if (c.options.empty()) {
            for (const std::string& track : tracks)
                EXPECT_EQ(DataChunk(ReadFile(out + "/" + OutputOf(track, c.suffix))),
                          kit::WidenedTo32(DataChunk(ReadFile(samplesOf.at(track))), 2))
                    << track;
        }

        const std::string converted =
            std::to_string(tracks.size()) + " converted, 0 refused, 0 failed, 2 other files skipped";
        EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + converted)) << r.err;
        // The files in sorted order, whatever the jobs.
        std::vector<std::string> headers;
        for (const std::string& line : Lines(r.out))
            if (line.rfind("==> ", 0) == 0) headers.push_back(line);
        EXPECT_TRUE(std::is_sorted(headers.begin(), headers.end())) << r.out;
        EXPECT_EQ(headers.size(), tracks.size());
    }
}

TEST_F(FolderWalk, NamedFilesAndFoldersTogether) {
    // A file named beside the folder goes to the top of -d, as today.
    WriteFile(dir.File("take1.wav"), kit::NoiseWav(kTrack, 300, 50));
    const RunResult r =
        RunCli({"-d", "out", "take1.wav", "Music/Ärtist Öne"}, {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesUnder(out),
              (std::set<std::string>{"take1_32bit.wav", "Album 1/01 Intro_32bit.wav",
                                     "Album 1/02 Song é_32bit.wav", "Älbum 2/01 Intro_32bit.wav",
                                     "Älbum 2/02 Song é_32bit.wav"}));
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: 5 converted, 0 refused, 0 failed, 2 other files skipped"))
        << r.err;
}

TEST_F(FolderWalk, TheOutputFolderInsideTheInputIsNotWalked) {
    // The second run of a command whose -d is inside its folder INPUT: the outputs there
    // are not taken for inputs.
    const std::string inside = music + "/zz out";
    for (int run = 0; run < 2; ++run) {
        const RunResult r = RunCli({"-y", "-d", "Music/zz out", "Music"}, {.workingDir = dir.Path()});
        EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + std::to_string(tracks.size()) +
                                       " converted, 0 refused, 0 failed, 2 other files skipped"))
            << r.err;
    }
    std::set<std::string> expected;
    for (const std::string& track : tracks) expected.insert(OutputOf(track, "_32bit.wav"));
    EXPECT_EQ(FilesUnder(inside), expected);
}

TEST_F(FolderWalk, InspectAnswersForEveryFileAndWritesNothing) {
    const RunResult r = RunCli({"-n", "-j", "2", "Music"}, {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + std::to_string(tracks.size()) +
                                   " accepted, 0 refused, 0 failed, 2 other files skipped"))
        << r.err;
    EXPECT_FALSE(Exists(out));
}

TEST_F(FolderWalk, FolderWithoutOutputFolderIsAUsageError) {
    const RunResult r = RunCli({"Music/"}, {.workingDir = dir.Path(), .log = true});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(HasLine(
        r.err, "s32conv-cli: a folder as INPUT needs -d DIR, the folder its tree of outputs goes to"))
        << r.err;
    EXPECT_EQ(r.out, "");
    for (const std::string& track : tracks)
        EXPECT_FALSE(Exists(music + "/" + OutputOf(track, "_32bit.wav")));
}

TEST_F(FolderWalk, CopyOtherCopiesTheOtherFilesWithoutOverwritingThem) {
    const std::string cover = "Ärtist Öne/Album 1/cover.jpg";
    const std::string cue = "Ärtist Öne/Album 1/album.cue";
    fs::create_directories(out + "/Ärtist Öne/Album 1");
    WriteFile(out + "/" + cover, Bytes(3, 'k'));  // the user's own, kept without -y
    std::vector<std::string> args = {"--copy-other", "-j", "2", "-d", "out", "Music"};
    RunResult r = RunCli(args, {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(ReadFile(out + "/" + cover), Bytes(3, 'k'));
    EXPECT_EQ(ReadFile(out + "/" + cue), ReadFile(music + "/" + cue));
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: out/" + cover + ": exists; not copied (-y replaces it)"))
        << r.err;
    EXPECT_NE(r.err.find(" 0 failed, 1 other file copied, 1 other file not copied\n"),
              std::string::npos)
        << r.err;

    args.insert(args.begin(), "-y");
    r = RunCli(args, {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(out + "/" + cover), ReadFile(music + "/" + cover));
    EXPECT_NE(r.err.find(" 0 failed, 2 other files copied\n"), std::string::npos) << r.err;
    // Nothing but the outputs and the copies: no temporary file stays.
    std::set<std::string> expected{cover, cue};
    for (const std::string& track : tracks) expected.insert(OutputOf(track, "_32bit.wav"));
    EXPECT_EQ(FilesUnder(out), expected);
}

TEST_F(FolderWalk, EmptyFolderConvertsNothing) {
    // Was refused as "cannot be opened"; now it is the audio files it holds: none.
    fs::create_directory(dir.File("empty"));
    const RunResult r = RunCli({"-d", "out", "empty"}, {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "s32conv-cli: 0 converted, 0 refused, 0 failed\n");
    EXPECT_EQ(FilesUnder(out), std::set<std::string>{});
}

TEST_F(FolderWalk, UnmakeableFolderFailsItsInputsOnly) {
    // A file where the mirror needs a folder: that album's three tracks fail, the others
    // convert.
    fs::create_directories(out + "/Artist Two");
    WriteFile(out + "/Artist Two/Album 1", Bytes(1, 'x'));
    const RunResult r = RunCli({"-d", "out", "Music/"}, {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Exists(out + "/Artist Two/Älbum 2/01 Intro_32bit.wav"));
    EXPECT_TRUE(Exists(out + "/Ärtist Öne/Album 1/01 Intro_32bit.wav"));
    EXPECT_TRUE(HasLine(r.err,
                        "s32conv-cli: Music/Artist Two/Album 1/01 Intro.wav: -d takes a folder, "
                        "and out/Artist Two/Album 1 is not one"))
        << r.err;
    EXPECT_NE(r.err.find(std::to_string(tracks.size() - 3) + " converted"), std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace cli_test
