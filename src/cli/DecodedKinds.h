// Which input files s32conv-cli has decoded instead of reading them as they are, and what
// each is called in its messages: a FLAC, Ogg, MP3 or AIFF file, known by its first bytes,
// and a WAV file whose samples the header reader does not take as they stand (float,
// 32-bit, 8-bit or compressed ones). Every other file goes the header reader's way.
#pragma once

#include <optional>
#include <string>

#include "wav/ByteSource.h"
#include "wav/HeaderReader.h"

struct DecodedKind {
    std::string what;  // "a FLAC file", "a WAV file of float samples"
    // A WAV file's header, as the reader found it: its own tag chunks are the ones it keeps.
    std::optional<wav::Header> wavHeader;
};

// What the file whose bytes `file` gives is, when it is one to decode.
std::optional<DecodedKind> KindToDecode(wav::ByteSource& file);
