#include "media/TagRender.h"

#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/tpropertymap.h>

namespace media {
namespace {

std::vector<uint8_t> Chunk(const char* id, const TagLib::ByteVector& payload) {
    if (payload.isEmpty()) return {};
    const uint32_t size = payload.size();
    std::vector<uint8_t> chunk(id, id + 4);
    for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<uint8_t>(size >> (8 * i)));
    chunk.insert(chunk.end(), payload.begin(), payload.end());
    if (size % 2 != 0) chunk.push_back(0);
    return chunk;
}

TagLib::String Text(const std::string& utf8) { return TagLib::String(utf8, TagLib::String::UTF8); }

}  // namespace

std::vector<uint8_t> InfoListChunk(const Tags& tags) {
    TagLib::RIFF::Info::Tag info;
    for (const TagFieldRow& row : TagFieldRows()) {
        const std::string& text = tags.Get(row.field);
        if (text.empty()) continue;
        for (const char* id : row.infoIds) {
            if (id) info.setFieldText(id, Text(text));
        }
    }
    // TagLib renders the list's payload: "INFO", then each field's id, size and text.
    return Chunk("LIST", info.render());
}

std::vector<uint8_t> Id3Chunk(const Tags& tags) {
    if (tags.Empty()) return {};
    TagLib::PropertyMap properties;
    for (const TagFieldRow& row : TagFieldRows()) {
        const std::string& text = tags.Get(row.field);
        if (!text.empty()) properties.insert(row.property, TagLib::StringList(Text(text)));
    }
    TagLib::ID3v2::Tag id3;
    id3.setProperties(properties);
    // ID3v2.3, which more players and systems read than 2.4; TagLib writes its text as
    // Latin-1 where that holds it, else as UTF-16.
    return Chunk("id3 ", id3.render(TagLib::ID3v2::v3));
}

}  // namespace media
