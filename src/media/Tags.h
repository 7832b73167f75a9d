// The tags a conversion carries over from a decoded input into its WAV output, and the one
// table that says where each lives: its name in TagLib's property map (as a FLAC or Ogg
// file's comments and an ID3v2 tag are read and written), and its ids in a RIFF INFO list.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace media {

enum class TagField { Title, Artist, Album, AlbumArtist, Track, Disc, Date, Genre, Comment };
constexpr size_t kTagFieldCount = 9;

struct TagFieldRow {
    TagField field;
    const char* property;    // TagLib's name: "TITLE", "ALBUMARTIST", "TRACKNUMBER", ...
    const char* alsoReadAs;  // another name a file may hold it under, or nullptr
    // The INFO ids it is written under (both of a pair, where readers know one or the
    // other); none for the fields that INFO has no id for, which ID3v2 carries.
    std::array<const char*, 2> infoIds;
};

// Every field, in TagField's order.
const std::array<TagFieldRow, kTagFieldCount>& TagFieldRows();
const TagFieldRow& RowOf(TagField field);

// Text per field (UTF-8), empty for a field the input does not have.
class Tags {
public:
    const std::string& Get(TagField field) const { return values_[Index(field)]; }
    void Set(TagField field, std::string text) { values_[Index(field)] = std::move(text); }
    bool Empty() const;
    bool operator==(const Tags& other) const = default;

private:
    static size_t Index(TagField field) { return static_cast<size_t>(field); }
    std::array<std::string, kTagFieldCount> values_;
};

}  // namespace media
