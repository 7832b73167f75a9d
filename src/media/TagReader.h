// The tags of a FLAC, Ogg Vorbis or Opus, MP3, AIFF (or WAV) file, read with TagLib.
#pragma once

#include <string>

#include "media/Tags.h"
#include "wav/ByteSource.h"

namespace media {

// The tags of the file whose bytes `file` gives; `name`, the file's name, tells TagLib its
// type by its extension, and its content where the extension does not. A field that holds
// several values gets them joined by "; ". No tags when TagLib cannot read the file.
Tags ReadTags(wav::ByteSource& file, const std::string& name);
// The same for the file at `path`.
Tags ReadTagsAt(const std::string& path);

}  // namespace media
