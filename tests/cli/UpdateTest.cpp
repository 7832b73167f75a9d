// --update over a library: a second run of the same command converts nothing and exits 0;
// an input changed since, a new album and other conversion options are converted again;
// an input that fails leaves nothing that a later --update takes as done. The library trial
// does it all over FLAC and WAV tracks with their tags, and again with a new rate.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <signal.h>

#include <filesystem>
#include <map>

#include "CliHarness.h"
#include "SparseFile.h"
#include "Tones.h"
#include "Waits.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

const kit::Format kTrack{.channels = 2, .rate = 44100, .bits = 16};

long long MtimeNs(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
}

// Sets the modification time of `path` a minute later than it is: a `touch` that no clock
// resolution can hide.
void TouchLater(const std::string& path) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += 60;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A track of a library: its file name and what it holds.
enum class Kind { Wav16, Wav24, Flac16, Flac24 };
struct Track {
    const char* name;
    Kind kind;
};

class Update : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* artist : {"Ärtist Öne", "Artist Two"})
            for (const char* album : {"Album 1", "Älbum 2"}) AddAlbum(artist, album);
        WriteFile(music + "/Ärtist Öne/Album 1/cover.jpg", Bytes(100, 0xff));
    }

    // An album of `kinds` (two 16-bit WAV tracks unless said otherwise), each tagged with its
    // title, artist, album and track number when `tagged`.
    void AddAlbum(const std::string& artist, const std::string& album,
                  const std::vector<Track>& kinds = {{"01 Intro.wav", Kind::Wav16},
                                                     {"02 Song é.wav", Kind::Wav16}},
                  bool tagged = false) {
        fs::create_directories(music + "/" + artist + "/" + album);
        int number = 0;
        for (const Track& track : kinds) {
            const std::string relative = artist + "/" + album + "/" + track.name;
            const std::string title = std::string(track.name).substr(3, std::string(track.name).rfind('.') - 3);
            const bool wide = track.kind == Kind::Wav24 || track.kind == Kind::Flac24;
            const kit::Format format = wide ? kit::Format{.channels = 2, .rate = 96000, .bits = 24} : kTrack;
            const Bytes wav = kit::NoiseWav(format, format.rate / 100 * 3, ++seed);
            const Tag tag{title, artist, album, std::to_string(++number)};
            if (track.kind == Kind::Flac16 || track.kind == Kind::Flac24) {
                const std::string source = dir.File("source.wav");
                WriteFile(source, wav);
                std::vector<std::string> flac{FLAC_PATH, "-s", "-f", "-o", music + "/" + relative};
                if (tagged)
                    for (const std::string& field :
                         {"TITLE=" + tag.title, "ARTIST=" + tag.artist, "ALBUM=" + tag.album,
                          "TRACKNUMBER=" + tag.track})
                        flac.push_back("--tag=" + field);
                flac.push_back(source);
                ASSERT_EQ(cli_test::Run(flac).exitCode, 0);
            } else {
                WriteFile(music + "/" + relative, tagged ? WithInfo(wav, tag) : wav);
            }
            tracks.push_back(relative);
            samplesOf[relative] = kit::WidenedTo32(DataChunk(wav), format.bits / 8u);
            tags[relative] = tag;
        }
    }

    struct Tag {
        std::string title, artist, album, track;
    };
    // `wav` with a LIST INFO chunk of `tag` before its data chunk, as ffmpeg writes one.
    static Bytes WithInfo(const Bytes& wav, const Tag& tag) {
        auto text = [](const std::string& t) { return Bytes(t.begin(), t.end() + 1); };
        kit::ByteWriter info;
        info.Id("INFO").Chunk("INAM", text(tag.title)).Chunk("IART", text(tag.artist));
        info.Chunk("IPRD", text(tag.album)).Chunk("ITRK", text(tag.track));
        const Bytes list = kit::ByteWriter{}.Chunk("LIST", info.bytes).bytes;
        Bytes out(wav.begin(), wav.begin() + 36);  // RIFF, WAVE and the 16-byte fmt chunk
        out.insert(out.end(), list.begin(), list.end());
        out.insert(out.end(), wav.begin() + 36, wav.end());
        PutLe32(out, 4, static_cast<uint32_t>(out.size() - 8));
        return out;
    }

    std::string Output(const std::string& track, const char* suffix = "_32bit.wav") const {
        return out + "/" + track.substr(0, track.rfind('.')) + suffix;
    }
    RunResult RunUpdate(std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--update", "-j", "2", "-d", "out", "Music"});
        return RunCli(options, {.workingDir = dir.Path()});
    }

    // The modification time of each track's output.
    std::map<std::string, long long> OutputTimes(const char* suffix = "_32bit.wav") const {
        std::map<std::string, long long> times;
        for (const std::string& track : tracks) times[track] = MtimeNs(Output(track, suffix));
        return times;
    }

    static std::string Summary(size_t converted, size_t refused, size_t upToDate) {
        std::string line = "s32conv-cli: " + std::to_string(converted) + " converted, " +
                           std::to_string(refused) + " refused, 0 failed";
        if (upToDate > 0) line += ", " + std::to_string(upToDate) + " up to date";
        return line + ", 1 other file skipped";
    }

    TempDir dir;
    const std::string music = dir.File("Music");
    const std::string out = dir.File("out");
    std::vector<std::string> tracks;  // relative to music
    std::map<std::string, Bytes> samplesOf;  // the 32-bit samples each track's output holds
    std::map<std::string, Tag> tags;
    uint32_t seed = 0;
};

TEST_F(Update, SecondRunConvertsNothingAndExitsZero) {
    RunResult r = RunUpdate();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, Summary(8, 0, 0))) << r.err;
    const auto before = OutputTimes();
    for (const auto& [track, time] : before) EXPECT_GT(time, 0) << track;
    const Bytes first = ReadFile(Output(tracks[0]));

    r = RunUpdate();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, Summary(0, 0, 8))) << r.err;
    EXPECT_EQ(OutputTimes(), before);
    // The output's bytes are a conversion's as without --update: nothing is marked in them.
    EXPECT_EQ(DataChunk(first), kit::WidenedTo32(DataChunk(ReadFile(music + "/" + tracks[0])), 2));
    // Without --update the same command still refuses the outputs that are there.
    r = RunCli({"-j", "2", "-d", "out", "Music"}, {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(Update, ConvertsExactlyATouchedInputAndANewAlbum) {
    ASSERT_EQ(RunUpdate().exitCode, 0);
    const auto before = OutputTimes();
    TouchLater(music + "/" + tracks[5]);
    AddAlbum("Artist Two", "New Album");

    const RunResult r = RunUpdate();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, Summary(3, 0, 7))) << r.err;
    const auto after = OutputTimes();
    for (size_t i = 0; i < tracks.size(); ++i) {
        const bool again = i == 5 || i >= 8;
        SCOPED_TRACE(tracks[i]);
        EXPECT_GT(after.at(tracks[i]), 0);
        if (!again) {
            EXPECT_EQ(after.at(tracks[i]), before.at(tracks[i]));
        } else if (i == 5) {
            EXPECT_NE(after.at(tracks[i]), before.at(tracks[i]));
        }
    }
    EXPECT_TRUE(HasLine(RunUpdate().err, Summary(0, 0, 10)));
}

TEST_F(Update, OtherConversionOptionsConvertAgain) {
    ASSERT_EQ(RunUpdate().exitCode, 0);
    // Options that change what is written: each output is made again, in its place.
    RunResult r = RunUpdate({"--keep-tags"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, Summary(8, 0, 0))) << r.err;
    EXPECT_TRUE(HasLine(RunUpdate({"--keep-tags"}).err, Summary(0, 0, 8)));
    // And back: the outputs were made with --keep-tags, not without.
    EXPECT_TRUE(HasLine(RunUpdate().err, Summary(8, 0, 0)));
    // -4 writes outputs of its own, made once.
    r = RunUpdate({"-4"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, Summary(8, 0, 0))) << r.err;
    for (const auto& [track, time] : OutputTimes("_32bit_4ch.wav")) EXPECT_GT(time, 0) << track;
    EXPECT_TRUE(HasLine(RunUpdate({"-4"}).err, Summary(0, 0, 8)));
    EXPECT_TRUE(HasLine(RunUpdate().err, Summary(0, 0, 8)));
    // The rate and the channels of the output count too; so does a rate limit that changes
    // nothing of these 44.1 kHz tracks, as the key is the command line's.
    for (const std::vector<std::string>& shaped : {std::vector<std::string>{"--rate", "48000"},
                                                   {"--channels", "4"},
                                                   {"--max-rate", "96000"}}) {
        r = RunUpdate(shaped);
        EXPECT_TRUE(HasLine(r.err, Summary(8, 0, 0))) << shaped[0] << "\n" << r.err;
        EXPECT_TRUE(HasLine(RunUpdate(shaped).err, Summary(0, 0, 8))) << shaped[0];
    }
}

TEST_F(Update, AFailedInputIsNeverTakenAsDone) {
    ASSERT_EQ(RunUpdate().exitCode, 0);
    // An input that became a truncated file: it is refused, its old output stays as it
    // was, and the next --update tries it again instead of taking the old output as done.
    const std::string broken = music + "/" + tracks[2];
    const Bytes old = ReadFile(Output(tracks[2]));
    const Bytes whole = ReadFile(broken);
    WriteFile(broken, Bytes(whole.begin(), whole.begin() + 30));
    TouchLater(broken);
    for (int run = 0; run < 2; ++run) {
        const RunResult r = RunUpdate();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_TRUE(HasLine(r.err, Summary(0, 1, 7))) << r.err;
        EXPECT_EQ(ReadFile(Output(tracks[2])), old);
    }
    // A new input whose output cannot be written (past the file-size limit): it has no
    // output, and the run after the limit converts it.
    AddAlbum("Artist Two", "New Album");
    RunResult r = RunCli({"--update", "-d", "out", "Music"},
                         {.fileSizeLimit = 1000, .ignoreSigxfsz = true, .workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(Exists(Output(tracks[8])));
    WriteFile(broken, kit::NoiseWav(kTrack, 300, 77));
    r = RunUpdate();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, Summary(3, 0, 7))) << r.err;
}

TEST_F(Update, CopiesOfOtherFilesAreUpToDateToo) {
    const std::string cover = "Ärtist Öne/Album 1/cover.jpg";
    RunResult r = RunUpdate({"--copy-other"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(" 0 failed, 1 other file copied\n"), std::string::npos) << r.err;
    // The second run copies nothing either, and does not refuse the copy that is there.
    r = RunUpdate({"--copy-other"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(" 0 failed, 8 up to date, 1 other file up to date\n"), std::string::npos)
        << r.err;
    // A cover changed since replaces its copy.
    WriteFile(music + "/" + cover, Bytes(50, 0x11));
    r = RunUpdate({"--copy-other"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(" 0 failed, 8 up to date, 1 other file copied\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(out + "/" + cover), Bytes(50, 0x11));
}

TEST_F(Update, AConversionStoppedHalfWayIsConvertedAgain) {
    ASSERT_EQ(RunUpdate().exitCode, 0);
    // About 100 MB of input, most of it a hole: long enough to be stopped half way.
    constexpr uint32_t kData = 500 * 32768 * 6;
    const Bytes header = kit::PlainWavHeader({.channels = 2, .rate = 48000, .bits = 24}, kData);
    fs::create_directories(music + "/Artist Two/Live");
    const std::string input = music + "/Artist Two/Live/01 Long.wav";
    ASSERT_TRUE(WriteSparseFile(input, static_cast<int64_t>(header.size() + kData), {{0, header}}));
    const std::string output = out + "/Artist Two/Live/01 Long_32bit.wav";
    // The stop comes once the output has its first block; should the run have ended by
    // itself before it came (a fast machine), the output is removed and it runs again.
    bool stopped = false;
    for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
        fs::remove(output);
        const pid_t pid = SpawnCli({"--update", "-d", out, music});
        ASSERT_GT(pid, 0);
        kit::WaitUntil([&] {
            std::error_code error;
            const auto size = fs::file_size(output, error);
            return !error && size > 46 + 32768 * 8;
        });
        ::kill(pid, SIGINT);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        stopped = WIFEXITED(status) && WEXITSTATUS(status) == 130;
    }
    ASSERT_TRUE(stopped) << "the conversion always ended before the stop";
    ASSERT_TRUE(Exists(output));  // the blocks so far, as without --update
    // What the stop left is no output the next run takes as done.
    const RunResult r = RunUpdate();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, Summary(1, 0, 8))) << r.err;
    EXPECT_EQ(fs::file_size(output), 46 + 500ull * 32768 * 8);
}

TEST_F(Update, NeedsAnOutputFolder) {
    const RunResult r = RunCli({"--update", "Music/Ärtist Öne/Album 1/01 Intro.wav"},
                               {.workingDir = dir.Path()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: --update needs -d DIR, whose state file says which "
                               "outputs are up to date"))
        << r.err;
}

// The tags of `path` as ffprobe reads them, by its names (title, artist, ...).
std::map<std::string, std::string> FfprobeTags(const std::string& path) {
    const RunResult r = cli_test::Run({Ffprobe(), "-v", "error", "-show_entries", "format_tags",
                                       "-of", "default=noprint_wrappers=1", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> found;
    for (const std::string& line : Lines(r.out)) {
        const size_t eq = line.find('=');
        if (line.rfind("TAG:", 0) == 0 && eq != std::string::npos)
            found[line.substr(4, eq - 4)] = line.substr(eq + 1);
    }
    return found;
}

// The library trial: three artists of two albums of four tracks each (FLAC at 96 kHz/24 and
// 44.1 kHz/16, WAV at 16 and 24 bits, every one tagged, names with blanks and accents),
// mirrored by one command; the same command again, and again after a change.
class LibraryTrial : public Update {
protected:
    void SetUp() override {
        for (const char* artist : {"Ärtist Öne", "Artist Two", "The Third Ärtist"})
            for (const char* album : {"Album 1", "Älbum 2"}) AddAlbum(artist, album, kTracks, true);
        WriteFile(music + "/Ärtist Öne/Album 1/cover.jpg", Bytes(100, 0xff));
    }

    RunResult RunTrial() {
        return RunCli({"-j", "4", "--keep-tags", "--update", "-d", "out", "Music/"},
                      {.workingDir = dir.Path()});
    }

    inline static const std::vector<Track> kTracks = {{"01 Intro.flac", Kind::Flac24},
                                                      {"02 Sóng twö.flac", Kind::Flac16},
                                                      {"03 Interlude.wav", Kind::Wav16},
                                                      {"04 Fïnale.wav", Kind::Wav24}};
};

TEST_F(LibraryTrial, MirrorsEveryTrackWithItsTagsThenOnlyWhatChanged) {
    RunResult r = RunTrial();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, Summary(24, 0, 0))) << r.err;
    for (const std::string& track : tracks) {
        SCOPED_TRACE(track);
        const std::string output = Output(track);
        EXPECT_EQ(Mismatch(DataChunk(ReadFile(output)), samplesOf.at(track)), "");
        const auto probed = FfprobeTags(output);
        const Tag& tag = tags.at(track);
        for (const auto& [field, value] : {std::pair{"title", tag.title}, {"artist", tag.artist},
                                           {"album", tag.album}, {"track", tag.track}})
            EXPECT_EQ(probed.count(field) ? probed.at(field) : "(none)", value) << field;
    }

    const auto before = OutputTimes();
    r = RunTrial();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, Summary(0, 0, 24))) << r.err;
    EXPECT_EQ(OutputTimes(), before);

    TouchLater(music + "/" + tracks[5]);  // a FLAC track
    AddAlbum("Artist Two", "Nëw Album", kTracks, true);
    r = RunTrial();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, Summary(5, 0, 23))) << r.err;
    const auto after = OutputTimes();
    for (size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(tracks[i]);
        EXPECT_GT(after.at(tracks[i]), 0);
        if (i < 24 && i != 5) {
            EXPECT_EQ(after.at(tracks[i]), before.at(tracks[i]));
        }
    }
    EXPECT_NE(after.at(tracks[5]), before.at(tracks[5]));
}

// --rate over the library: a tagged 44.1 kHz FLAC track comes out at 48 kHz with its tags,
// its samples sox's `rate -v` of the track's decoded WAV file; the same command again is up
// to date, another rate converts again.
TEST(RatedLibrary, ResamplesWithTheTagsAndTheRateIsPartOfTheKey) {
    TempDir dir;
    const std::string album = dir.File("Music/Ärtist/Älbum");
    fs::create_directories(album);
    WriteFile(dir.File("source.wav"), TonesWav({.bits = 16, .channels = 2, .rate = 44100}));
    const std::string track = "Music/Ärtist/Älbum/01 Tone.flac";
    ASSERT_EQ(cli_test::Run({Flac(), "-s", "--tag=TITLE=Tone", "--tag=ARTIST=Ärtist",
                             "--tag=ALBUM=Älbum", "-o", dir.File(track), dir.File("source.wav")})
                  .exitCode,
              0);
    ASSERT_EQ(cli_test::Run({Flac(), "-s", "-d", "-o", dir.File("decoded.wav"), dir.File(track)})
                  .exitCode,
              0);
    auto run = [&](const char* rate) {
        return RunCli({"--rate", rate, "--update", "--keep-tags", "-d", "OUT", "Music/"},
                      {.workingDir = dir.Path()});
    };
    const std::string output = dir.File("OUT/Ärtist/Älbum/01 Tone_32bit.wav");

    RunResult r = run("48000");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: " + track + ": resampled from 44100 Hz to 48000 Hz"))
        << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: 1 converted, 0 refused, 0 failed")) << r.err;
    // The tags stand before the samples: the header is read by sox.
    const Bytes file = ReadFile(output);
    EXPECT_EQ(SoxiField(output, 'r'), "48000");
    EXPECT_EQ(SoxiField(output, 'c'), "2");
    EXPECT_EQ(static_cast<int64_t>(DataChunk(file).size()), FramesAt(2 * 44100, 44100, 48000) * 8);
    EXPECT_LE(
        DifferenceDb(DataChunk(file), SoxS32(dir.File("decoded.wav"), {"rate", "-v", "48000"})),
        -140.0);
    const auto probed = FfprobeTags(output);
    for (const auto& [field, value] :
         {std::pair{"title", "Tone"}, {"artist", "Ärtist"}, {"album", "Älbum"}})
        EXPECT_EQ(probed.count(field) ? probed.at(field) : "(none)", value) << field;

    const long long made = MtimeNs(output);
    r = run("48000");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: 0 converted, 0 refused, 0 failed, 1 up to date"))
        << r.err;
    EXPECT_EQ(MtimeNs(output), made);

    r = run("96000");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.err, "s32conv-cli: 1 converted, 0 refused, 0 failed")) << r.err;
    EXPECT_EQ(SoxiField(output, 'r'), "96000");
}

}  // namespace
}  // namespace cli_test
