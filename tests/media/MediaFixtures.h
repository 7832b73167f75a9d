// What the media tests share: the peers (those of the command-line tests, and flac), inputs
// they write, decoding a whole source in reads of uneven sizes, and ffprobe's tags.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CliHarness.h"
#include "media/DecodedSource.h"
#include "media/Tags.h"

namespace media_test {

using cli_test::Bytes;
using cli_test::RunResult;
using cli_test::TempDir;

const std::string& Flac();

// Runs a peer; a gtest failure with its error output when it does not succeed.
RunResult Peer(const std::vector<std::string>& argv);
// ffmpeg -y with `args` between its quiet options and `out`.
void Ffmpeg(const std::vector<std::string>& args, const std::string& out);

// Reads that split frames of every width: a byte, a few, whole blocks and more.
const std::vector<size_t>& UnevenPieces();

struct ReadOutcome {
    Bytes bytes;  // what came before the end or the failure
    bool failed = false;
    int error = 0;  // errno of the failed read
    std::string decoderError;
};
// Reads `source` from offset 0 to its end or its first failure, in reads of `pieces`
// bytes in turn.
ReadOutcome ReadAll(media::DecodedSource& source,
                    const std::vector<size_t>& pieces = UnevenPieces());

// DecodedSource::OpenPath, or a gtest failure with the reason.
std::unique_ptr<media::DecodedSource> OpenOrFail(const std::string& path);

// The data chunk of what `flac -dc` makes of `path`.
Bytes FlacDecodedData(const std::string& path);

std::vector<int32_t> S32Samples(const Bytes& bytes);
std::vector<float> F32Samples(const Bytes& bytes);

// Every field by ffmpeg's name ("title", "album_artist", ...), as its -metadata takes it
// and ffprobe shows it.
const std::vector<std::pair<media::TagField, std::string>>& FfmpegTagNames();
std::string FfmpegTagName(media::TagField field);

// ffprobe's tags of the file (its format's), by ffmpeg's names: "title", "album_artist"...
std::map<std::string, std::string> FfprobeTags(const std::string& path);

// A 16-bit stereo WAV of four silent frames with `chunks` between fmt and data.
Bytes WavWithChunks(const std::vector<Bytes>& chunks);

// The tags every tag test writes and reads back: every field set, accents and CJK included.
const media::Tags& SampleTags();

}  // namespace media_test
