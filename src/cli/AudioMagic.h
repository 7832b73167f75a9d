// Audio files of the formats people take for WAV files, known by their first bytes: the
// command line has each decoded into the WAV file of its samples that it converts.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "wav/ByteSource.h"

enum class AudioMagic { Unknown, Flac, Ogg, Mp3, Aiff };

// The format that `start`, a file's first bytes (12 are enough), begins like: "fLaC",
// "OggS", "FORM" then "AIFF" or "AIFC", an ID3v2 tag (an MP3 file's) or an MPEG audio frame
// header.
AudioMagic AudioMagicOf(std::span<const uint8_t> start);

// The same for the bytes of a file, looking past an ID3v2 tag (a FLAC file may begin with
// one too); Unknown when they cannot be read.
AudioMagic AudioMagicOfBytes(wav::ByteSource& file);
// The same for the file at `path`.
AudioMagic AudioMagicOfFile(const std::string& path);
