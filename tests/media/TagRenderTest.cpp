// The rendered INFO list and id3 chunk, written before the data chunk of a WAV file, read
// back by ffprobe and by TagLib; their chunk bytes are whole chunks.
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>

#include <iterator>

#include "MediaFixtures.h"
#include "TestKit.h"
#include "media/TagReader.h"
#include "media/TagRender.h"

namespace media_test {
namespace {

using media::TagField;

// The fields an INFO list carries, and the ids they are written under.
const TagField kInfoFields[] = {TagField::Title,  TagField::Artist, TagField::Album,
                                TagField::Track,  TagField::Date,   TagField::Genre,
                                TagField::Comment};
const std::pair<const char*, TagField> kInfoIds[] = {
    {"INAM", TagField::Title}, {"IART", TagField::Artist},  {"IPRD", TagField::Album},
    {"ITRK", TagField::Track}, {"IPRT", TagField::Track},   {"ICRD", TagField::Date},
    {"IGNR", TagField::Genre}, {"ICMT", TagField::Comment},
};

// The chunk's id, its size field against its length, and its pad byte.
void ExpectWholeChunk(const Bytes& chunk, const char* id) {
    ASSERT_GE(chunk.size(), 8u);
    EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 4), id);
    const uint32_t size = kit::Le32(chunk, 4);
    EXPECT_EQ(chunk.size(), 8 + size + (size & 1));
}

TEST(TagRender, InfoListIsReadBackByFfprobeAndTagLib) {
    const Bytes chunk = media::InfoListChunk(SampleTags());
    ExpectWholeChunk(chunk, "LIST");
    EXPECT_EQ(std::string(chunk.begin() + 8, chunk.begin() + 12), "INFO");
    TempDir dir;
    const std::string path = dir.File("info.wav");
    cli_test::WriteFile(path, WavWithChunks({chunk}));

    std::map<std::string, std::string> tags = FfprobeTags(path);
    for (TagField field : kInfoFields) {
        EXPECT_EQ(tags[FfmpegTagName(field)], SampleTags().Get(field)) << FfmpegTagName(field);
    }
    EXPECT_EQ(tags.count("album_artist"), 0u);
    EXPECT_EQ(tags.count("disc"), 0u);

    TagLib::RIFF::WAV::File wav(path.c_str(), false);
    ASSERT_TRUE(wav.isValid());
    ASSERT_TRUE(wav.hasInfoTag());
    EXPECT_FALSE(wav.hasID3v2Tag());
    EXPECT_EQ(wav.InfoTag()->fieldListMap().size(), std::size(kInfoIds));
    for (const auto& [id, field] : kInfoIds) {
        EXPECT_EQ(wav.InfoTag()->fieldText(id).to8Bit(true), SampleTags().Get(field)) << id;
    }
}

TEST(TagRender, Id3ChunkIsReadBackByFfprobeAndTagLib) {
    const Bytes chunk = media::Id3Chunk(SampleTags());
    ExpectWholeChunk(chunk, "id3 ");
    EXPECT_EQ(std::string(chunk.begin() + 8, chunk.begin() + 11), "ID3");
    EXPECT_EQ(chunk[11], 3) << "ID3v2.3";
    TempDir dir;
    const std::string path = dir.File("id3.wav");
    cli_test::WriteFile(path, WavWithChunks({chunk}));

    std::map<std::string, std::string> tags = FfprobeTags(path);
    for (const auto& [field, name] : FfmpegTagNames()) {
        EXPECT_EQ(tags[name], SampleTags().Get(field)) << name;
    }

    TagLib::RIFF::WAV::File wav(path.c_str(), false);
    ASSERT_TRUE(wav.isValid());
    EXPECT_TRUE(wav.hasID3v2Tag());
    EXPECT_FALSE(wav.hasInfoTag());
    EXPECT_EQ(media::ReadTagsAt(path), SampleTags());
}

TEST(TagRender, OnlyWhatEachChunkCarries) {
    media::Tags none;
    EXPECT_TRUE(media::InfoListChunk(none).empty());
    EXPECT_TRUE(media::Id3Chunk(none).empty());

    // INFO has no id for the album artist: no list for it alone; ID3v2 has.
    media::Tags albumArtist;
    albumArtist.Set(TagField::AlbumArtist, "Various Artists");
    EXPECT_TRUE(media::InfoListChunk(albumArtist).empty());
    ExpectWholeChunk(media::Id3Chunk(albumArtist), "id3 ");

    // A title of odd length: the field and the chunk stay even.
    media::Tags title;
    title.Set(TagField::Title, "Odd");
    const Bytes chunk = media::InfoListChunk(title);
    ExpectWholeChunk(chunk, "LIST");
    EXPECT_EQ(chunk.size() % 2, 0u);
}

}  // namespace
}  // namespace media_test
