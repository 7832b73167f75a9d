/*
 * Fills Tags from TagLib's property map. ReadTagsAt opens a path and hands its descriptor to
 * ReadTags, which wraps the bytes in a TagStream and looks up each row of the field table. A file
 * that cannot be opened gives the same empty Tags as one without tags.
 */
#include "media/TagReader.h"

#include <fcntl.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include "media/TagStream.h"

namespace media {
namespace {

std::string Joined(const TagLib::StringList& values) {
    std::string text;
    for (const TagLib::String& value : values) {
        if (value.isEmpty()) continue;
        // Tests the result, so "", "a", "b" gives "a; b".
        if (!text.empty()) text += "; ";
        text += value.to8Bit(true);
    }
    return text;
}

}  // namespace

Tags ReadTags(wav::ByteSource& file, const std::string& name) {
    TagStream stream(file, name);
    const TagLib::FileRef ref(&stream, false);
    Tags tags;
    if (ref.isNull()) return tags;
    const TagLib::PropertyMap properties = ref.file()->properties();
    for (const TagFieldRow& row : TagFieldRows()) {
        std::string text;
        if (properties.contains(row.property)) text = Joined(properties[row.property]);
        // Also reached when the first name is present but holds only empty values.
        if (text.empty() && row.alsoReadAs && properties.contains(row.alsoReadAs)) {
            text = Joined(properties[row.alsoReadAs]);
        }
        tags.Set(row.field, std::move(text));
    }
    return tags;
}

Tags ReadTagsAt(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    wav::FileSource file(fd);
    Tags tags = ReadTags(file, path);
    ::close(fd);
    return tags;
}

}  // namespace media
