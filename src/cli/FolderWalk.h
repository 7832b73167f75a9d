// A folder given as INPUT stands for the audio files under it: the walk replaces it, in
// the options, with those files in sorted order, each with the folder under -d that mirrors
// its place below the folder INPUT.
#pragma once

#include <string>

#include "CliOptions.h"

// Whether a file of this name is taken as audio by the walk: a WAV file, or one of the
// formats that are decoded (.flac .ogg .oga .opus .mp3 .aif .aiff .aifc),
// by its extension in any case.
bool HasAudioExtension(const std::string& name);

// Replaces each folder INPUT of `options` with the audio files under it (symbolic links
// to folders are not followed, nor the folder of -d) and counts the other files; "" or the usage error: a folder
// INPUT needs -d, unless -n, which writes nothing.
std::string WalkFolderInputs(CliOptions& options);
