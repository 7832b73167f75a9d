// Audio files of the formats people take for WAV files, known by their first bytes: the
// command line names the decoder that turns each into a WAV stream it reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>

enum class AudioMagic { Unknown, Flac, Ogg, Mp3, Aiff };

// The format that `start`, a file's first bytes (12 are enough), begins like: "fLaC",
// "OggS", "FORM" then "AIFF" or "AIFC", an ID3v2 tag (an MP3 file's) or an MPEG audio frame
// header.
AudioMagic AudioMagicOf(std::span<const uint8_t> start);

// The same for the file at `path`, looking past an ID3v2 tag (a FLAC file may begin with
// one too); Unknown when the file cannot be read.
AudioMagic AudioMagicOfFile(const std::string& path);
