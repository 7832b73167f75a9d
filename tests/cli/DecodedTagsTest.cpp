// --keep-tags with a decoded input: the tags of a FLAC, MP3, Ogg Vorbis, Opus or AIFF file
// (title, artist, album, album artist, track, disc, date, genre, comment) reach the output as
// a RIFF INFO list, which ffprobe shows, and an ID3v2 chunk, which exiftool shows; a float
// WAV file keeps its own tag chunks. Without the option, or without tags, the output is the
// plain conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "CliHarness.h"

namespace cli_test {
namespace {

// Every field by ffmpeg's name, with text that needs more than ASCII.
const std::vector<std::pair<std::string, std::string>>& Fields() {
    static const std::vector<std::pair<std::string, std::string>> fields = {
        {"title", "T\xC5\x8Dky\xC5\x8D \xE6\x9D\xB1\xE4\xBA\xAC Night"},  // Tōkyō 東京 Night
        {"artist", "\xC3\x84rtist Tr\xC3\xB8"},                             // Ärtist Trø
        {"album", "The Album"},
        {"album_artist", "Various Artists"},
        {"track", "3/12"},
        {"disc", "1/2"},
        {"date", "2021-05-03"},
        {"genre", "Jazz"},
        {"comment", "Recorded live, second take"},
    };
    return fields;
}

// What flac calls each of them.
const std::map<std::string, std::string> kFlacNames = {
    {"title", "TITLE"},         {"artist", "ARTIST"}, {"album", "ALBUM"},
    {"album_artist", "ALBUMARTIST"}, {"track", "TRACKNUMBER"}, {"disc", "DISCNUMBER"},
    {"date", "DATE"},           {"genre", "GENRE"},   {"comment", "COMMENT"}};

// "key=value" lines of a peer, by key.
std::map<std::string, std::string> KeyValues(const std::string& text, const std::string& prefix,
                                             char separator) {
    std::map<std::string, std::string> values;
    for (const std::string& line : Lines(text)) {
        const size_t at = line.find(separator);
        if (line.rfind(prefix, 0) != 0 || at == std::string::npos) continue;
        size_t value = at + 1;
        while (value < line.size() && line[value] == ' ') ++value;
        values[line.substr(prefix.size(), at - prefix.size())] = line.substr(value);
    }
    return values;
}

std::map<std::string, std::string> FfprobeTags(const std::string& path) {
    const RunResult r = cli_test::Run({Ffprobe(), "-v", "error", "-show_entries", "format_tags", "-of",
                             "default=noprint_wrappers=1", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return KeyValues(r.out, "TAG:", '=');
}

// exiftool's ID3v2 fields of the file ("Title", "Band", "PartOfSet", ...).
std::map<std::string, std::string> Id3Fields(const std::string& path) {
    const RunResult r = cli_test::Run({Exiftool(), "-a", "-S", "-G1", "-ID3:all", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> fields;
    for (const std::string& line : Lines(r.out)) {
        const size_t group = line.find("] ");
        if (line.rfind("[ID3v2", 0) != 0 || group == std::string::npos) continue;
        const std::string field = line.substr(group + 2);
        const size_t colon = field.find(": ");
        if (colon != std::string::npos) fields[field.substr(0, colon)] = field.substr(colon + 2);
    }
    return fields;
}

// The ids of the chunks of a RIFF file after "WAVE", in order.
std::string ChunkIds(const Bytes& file) {
    std::string ids;
    for (size_t at = 12; at + 8 <= file.size();) {
        ids += "[" + std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4) + "]";
        const uint32_t size = Le32(file, at + 4);
        at += 8 + size + (size & 1);
    }
    return ids;
}

// The whole chunk `id` of a RIFF file (the first), or nothing.
Bytes ChunkOf(const Bytes& file, const char* id) {
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = Le32(file, at + 4);
        const size_t end = std::min(file.size(), at + 8 + size + (size & 1));
        if (std::equal(id, id + 4, file.begin() + static_cast<long>(at)))
            return Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
        at = end;
    }
    return {};
}

struct TaggedCase {
    const char* name;
    const char* file;
    std::vector<std::string> ffmpegOptions;  // empty: flac writes it
};
void PrintTo(const TaggedCase& c, std::ostream* os) { *os << c.name; }

class DecodedTags : public ::testing::TestWithParam<TaggedCase> {};

TEST_P(DecodedTags, ReachTheOutputAsInfoAndId3) {
    const TaggedCase& c = GetParam();
    TempDir dir;
    MakeNoise({Maker::Sox, 16, 2, 48000, 0.5}, dir.File("source.wav"));
    std::vector<std::string> make;
    if (c.ffmpegOptions.empty()) {
        make = {Flac(), "-s", "-f", "-o", c.file};
        for (const auto& [name, value] : Fields()) make.push_back("--tag=" + kFlacNames.at(name) + "=" + value);
    } else {
        make = {Ffmpeg(), "-nostdin", "-v", "error", "-y", "-i", "source.wav"};
        for (const auto& [name, value] : Fields()) make.insert(make.end(), {"-metadata", name + "=" + value});
        make.insert(make.end(), c.ffmpegOptions.begin(), c.ffmpegOptions.end());
        make.push_back(c.file);
    }
    if (c.ffmpegOptions.empty()) make.push_back("source.wav");
    const RunResult made = cli_test::Run(make, {.workingDir = dir.Path()});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    for (const bool four : {false, true}) {
        SCOPED_TRACE(four ? "-4" : "same channels");
        std::vector<std::string> args;
        if (four) args.push_back("-4");
        args.insert(args.end(), {"-y", "--keep-tags", "-o", "tagged.wav", c.file});
        RunResult r = RunCli(args, {.workingDir = dir.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string output = dir.File("tagged.wav");
        const Bytes tagged = ReadFile(output);
        EXPECT_NE(ChunkIds(tagged).find("[LIST]"), std::string::npos) << ChunkIds(tagged);
        EXPECT_NE(ChunkIds(tagged).find("[id3 ]"), std::string::npos) << ChunkIds(tagged);
        EXPECT_EQ(Le32(tagged, 4), tagged.size() - 8) << "the RIFF size does not count the tags";

        // ffprobe reads the INFO list (which has no id for album artist and disc).
        const auto probed = FfprobeTags(output);
        for (const auto& [name, value] : Fields()) {
            if (name == "album_artist" || name == "disc") continue;
            EXPECT_EQ(probed.count(name) ? probed.at(name) : "(none)", value) << name;
        }
        // exiftool reads the ID3v2 chunk, every field.
        const auto id3 = Id3Fields(output);
        const std::map<std::string, std::string> expected = {
            {"Title", Fields()[0].second},     {"Artist", Fields()[1].second},
            {"Album", "The Album"},            {"Band", "Various Artists"},
            {"Track", "3/12"},                 {"PartOfSet", "1/2"},
            {"Year", "2021"},                  {"Genre", "Jazz"},
            {"Comment-xxx", "Recorded live, second take"}};
        for (const auto& [field, value] : expected)
            EXPECT_EQ(id3.count(field) ? id3.at(field) : "(none)", value) << field;

        // Without the option: the same samples, no tag chunk.
        args.erase(std::find(args.begin(), args.end(), "--keep-tags"));
        args[args.size() - 2] = "plain.wav";
        r = RunCli(args, {.workingDir = dir.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Bytes plain = ReadFile(dir.File("plain.wav"));
        EXPECT_EQ(ChunkIds(plain), "[fmt ][data]");
        EXPECT_EQ(Mismatch(DataChunk(plain), DataChunk(tagged)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodedTags,
    ::testing::Values(TaggedCase{"FLAC", "tagged.flac", {}},
                      TaggedCase{"MP3", "tagged.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "4"}},
                      TaggedCase{"Ogg Vorbis", "tagged.ogg", {"-c:a", "libvorbis"}},
                      TaggedCase{"Opus", "tagged.opus", {"-c:a", "libopus"}},
                      TaggedCase{"AIFF", "tagged.aiff", {"-write_id3v2", "1"}}),
    kit::ParamName);

TEST(DecodedTagsOfAWavFile, AreItsOwnChunks) {
    TempDir dir;
    MakeNoise({Maker::Sox, 16, 2, 48000, 0.5}, dir.File("source.wav"));
    // ffmpeg writes its LIST INFO chunk before the float samples.
    const RunResult made = cli_test::Run({Ffmpeg(), "-nostdin", "-v", "error", "-i", "source.wav", "-metadata",
                                "title=Floating", "-c:a", "pcm_f32le", "float.wav"},
                               {.workingDir = dir.Path()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const RunResult r = RunCli({"--keep-tags", "-o", "out.wav", "float.wav"}, {.workingDir = dir.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes in = ReadFile(dir.File("float.wav"));
    const Bytes out = ReadFile(dir.File("out.wav"));
    // The LIST chunk of the input, byte for byte, and no chunk TagLib would have made.
    ASSERT_FALSE(ChunkOf(in, "LIST").empty()) << ChunkIds(in);
    EXPECT_EQ(ChunkOf(out, "LIST"), ChunkOf(in, "LIST"));
    EXPECT_TRUE(ChunkOf(out, "id3 ").empty()) << ChunkIds(out);
    EXPECT_EQ(FfprobeTags(dir.File("out.wav"))["title"], "Floating");
}

TEST(DecodedTagsOfAnUntaggedFile, AreNone) {
    TempDir dir;
    MakeNoise({Maker::Sox, 24, 2, 48000, 0.5}, dir.File("source.wav"));
    ASSERT_EQ(cli_test::Run({Flac(), "-s", "-o", dir.File("plain.flac"), dir.File("source.wav")}).exitCode, 0);
    const RunResult r = RunCli({"--keep-tags", "-o", dir.File("out.wav"), dir.File("plain.flac")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ChunkIds(ReadFile(dir.File("out.wav"))), "[fmt ][data]");
}

}  // namespace
}  // namespace cli_test
