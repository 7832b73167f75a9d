// Tags written by flac and ffmpeg into FLAC, MP3 (ID3v2.3 and 2.4), Ogg Vorbis, Opus and
// AIFF files read back field by field.
#include <gtest/gtest.h>

#include "MediaFixtures.h"
#include "TestKit.h"
#include "media/TagReader.h"

namespace media_test {
namespace {

using media::TagField;

struct TaggedCase {
    const char* name;
    const char* extension;
    std::vector<std::string> ffmpegOptions;  // empty: flac writes it
};
// Found by GoogleTest through the namespace of TaggedCase, so a failure shows the case's name
// instead of the struct's raw bytes.
void PrintTo(const TaggedCase& c, std::ostream* os) { *os << c.name; }

// Encodes a short noise file with the fields of SampleTags and returns the path of the result. The
// tags go in on the encoder's command line, so the reader is checked against files that other
// programs wrote.
std::string Write(const TaggedCase& c, const TempDir& dir) {
    const std::string wav = dir.File("source.wav");
    cli_test::MakeNoise({.bits = 16, .channels = 2, .rate = 48000, .seconds = 0.1}, wav);
    const std::string path = dir.File(std::string("tagged.") + c.extension);
    const media::Tags& tags = SampleTags();
    // Empty options choose flac, so a case meant for ffmpeg needs at least one option.
    if (c.ffmpegOptions.empty()) {
        std::vector<std::string> argv{Flac(), "-s", "-f", "-o", path};
        for (const media::TagFieldRow& row : media::TagFieldRows()) {
            argv.push_back(std::string("--tag=") + row.property + "=" + tags.Get(row.field));
        }
        argv.push_back(wav);
        Peer(argv);
        return path;
    }
    std::vector<std::string> args{"-i", wav};
    // ffmpeg has its own list of names, apart from the property names given to flac. A field with
    // a sample value that is missing from this list is not written, and the ffmpeg cases of
    // GivesEveryField then fail on it.
    for (const auto& [field, name] : FfmpegTagNames()) {
        args.insert(args.end(), {"-metadata", name + "=" + tags.Get(field)});
    }
    // These follow the -i input, so ffmpeg applies them to the output file.
    args.insert(args.end(), c.ffmpegOptions.begin(), c.ffmpegOptions.end());
    Ffmpeg(args, path);
    return path;
}

class TagRead : public ::testing::TestWithParam<TaggedCase> {};

TEST_P(TagRead, GivesEveryField) {
    TempDir dir;
    const std::string path = Write(GetParam(), dir);
    const media::Tags read = media::ReadTagsAt(path);
    for (const media::TagFieldRow& row : media::TagFieldRows()) {
        // EXPECT rather than ASSERT, so one run reports each field that differs.
        EXPECT_EQ(read.Get(row.field), SampleTags().Get(row.field)) << row.property;
    }
    // The same through a byte source that only the name tells the type of.
    const Bytes bytes = cli_test::ReadFile(path);
    wav::MemorySource memory(bytes.data(), bytes.size());
    // Compares whole Tags objects, so both ways of reading have to agree; the path serves here as
    // the name.
    EXPECT_EQ(media::ReadTags(memory, path), read);
}

// The AIFF case asks for ID3v2 explicitly because ffmpeg leaves that chunk out by default.
INSTANTIATE_TEST_SUITE_P(
    Formats, TagRead,
    ::testing::Values(
        TaggedCase{"flac", "flac", {}},
        TaggedCase{"mp3 id3v2.4", "mp3", {"-c:a", "libmp3lame", "-id3v2_version", "4"}},
        TaggedCase{"mp3 id3v2.3", "mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3"}},
        TaggedCase{"ogg vorbis", "ogg", {"-c:a", "libvorbis"}},
        TaggedCase{"opus", "opus", {"-c:a", "libopus"}},
        TaggedCase{"aiff", "aiff", {"-write_id3v2", "1"}}),
    kit::ParamName);

// An untagged file, random bytes under an .mp3 name and a missing file all give empty Tags, so a
// caller cannot tell them apart by the result.
TEST(TagReadUntagged, GivesNoTags) {
    TempDir dir;
    const std::string path = dir.File("plain.flac");
    const std::string wav = dir.File("source.wav");
    cli_test::MakeNoise({.bits = 16, .channels = 2, .rate = 48000, .seconds = 0.1}, wav);
    Peer({Flac(), "-s", "-f", "-o", path, wav});
    EXPECT_TRUE(media::ReadTagsAt(path).Empty());
    cli_test::WriteFile(dir.File("noise.mp3"), kit::RandomBytes(2048, 3));
    EXPECT_TRUE(media::ReadTagsAt(dir.File("noise.mp3")).Empty());
    EXPECT_TRUE(media::ReadTagsAt(dir.File("missing.flac")).Empty());
}

}  // namespace
}  // namespace media_test
