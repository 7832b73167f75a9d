#include "media/Tags.h"

namespace media {

const std::array<TagFieldRow, kTagFieldCount>& TagFieldRows() {
    // INFO: INAM title, IART artist, IPRD product (the album), ITRK and IPRT track (readers
    // take one or the other), ICRD creation date, IGNR genre, ICMT comment. A Vorbis
    // comment that ffmpeg writes holds the comment as DESCRIPTION.
    static const std::array<TagFieldRow, kTagFieldCount> rows = {{
        {TagField::Title, "TITLE", nullptr, {"INAM", nullptr}},
        {TagField::Artist, "ARTIST", nullptr, {"IART", nullptr}},
        {TagField::Album, "ALBUM", nullptr, {"IPRD", nullptr}},
        {TagField::AlbumArtist, "ALBUMARTIST", nullptr, {nullptr, nullptr}},
        {TagField::Track, "TRACKNUMBER", nullptr, {"ITRK", "IPRT"}},
        {TagField::Disc, "DISCNUMBER", nullptr, {nullptr, nullptr}},
        {TagField::Date, "DATE", nullptr, {"ICRD", nullptr}},
        {TagField::Genre, "GENRE", nullptr, {"IGNR", nullptr}},
        {TagField::Comment, "COMMENT", "DESCRIPTION", {"ICMT", nullptr}},
    }};
    return rows;
}

const TagFieldRow& RowOf(TagField field) { return TagFieldRows()[static_cast<size_t>(field)]; }

bool Tags::Empty() const {
    for (const std::string& value : values_) {
        if (!value.empty()) return false;
    }
    return true;
}

}  // namespace media
