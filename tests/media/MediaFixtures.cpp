/*
 * Runs flac, ffmpeg and ffprobe for the media tests and turns their output into bytes, samples and
 * tags to compare with. These commands go through Peer, which records a failure but returns all
 * the same, so its callers carry on with whatever output there is. ReadAll drives a source by
 * explicit offsets and keeps either its end or its first error. The fixed tables are
 * function-local statics, built at the first call and handed out by reference.
 */
#include "MediaFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TestKit.h"

namespace media_test {

const std::string& Flac() {
    static const std::string path = FLAC_PATH;
    return path;
}

RunResult Peer(const std::vector<std::string>& argv) {
    RunResult r = cli_test::Run(argv);
    // EXPECT and not ASSERT, which needs a function that returns void.
    EXPECT_EQ(r.exitCode, 0) << argv[0] << " failed: " << r.err;
    return r;
}

void Ffmpeg(const std::vector<std::string>& args, const std::string& out) {
    // -y replaces an existing output, which ffmpeg would otherwise refuse under -nostdin. The
    // output comes last because ffmpeg applies options to the file named after them.
    std::vector<std::string> argv{cli_test::Ffmpeg(), "-nostdin", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out);
    Peer(argv);
}

const std::vector<size_t>& UnevenPieces() {
    // The reads start at 0, 1, 6, 4102, 4109 and so on; in frames of 6 bytes, 1 and 4102 lie one
    // and four bytes in.
    static const std::vector<size_t> pieces{1, 5, 4096, 7, 262144, 3 * 65536 + 1, 2};
    return pieces;
}

// The next offset is the number of bytes held so far, so a short read is simply continued where it
// stopped. `pieces` must not be empty, since the turn is taken modulo its size.
ReadOutcome ReadAll(media::DecodedSource& source, const std::vector<size_t>& pieces) {
    ReadOutcome outcome;
    for (size_t turn = 0;; ++turn) {
        const size_t want = pieces[turn % pieces.size()];
        const size_t before = outcome.bytes.size();
        outcome.bytes.resize(before + want);
        const ssize_t got =
            source.ReadAt(static_cast<int64_t>(before), outcome.bytes.data() + before, want);
        if (got < 0) {
            // Saved before anything else is called, as later calls may change errno.
            outcome.error = errno;
            outcome.failed = true;
            outcome.decoderError = source.DecoderError();
            outcome.bytes.resize(before);
            return outcome;
        }
        // Cuts off the room that was not filled, also at the end, where `got` is 0.
        outcome.bytes.resize(before + static_cast<size_t>(got));
        if (got == 0) return outcome;
    }
}

// Returns null after recording the failure, so the caller must check before using the source.
std::unique_ptr<media::DecodedSource> OpenOrFail(const std::string& path) {
    std::string error;
    auto source = media::DecodedSource::OpenPath(path, error);
    EXPECT_NE(source, nullptr) << path << ": " << error;
    return source;
}

Bytes FlacDecodedData(const std::string& path) {
    const RunResult r = Peer({Flac(), "-s", "-d", "-c", path});
    return kit::DataChunk(Bytes(r.out.begin(), r.out.end()));
}

std::vector<int32_t> S32Samples(const Bytes& bytes) {
    // A tail of fewer than 4 bytes is dropped: 10 bytes give 2 samples.
    std::vector<int32_t> samples(bytes.size() / 4);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int32_t>(kit::Le32(bytes, 4 * i));
    }
    return samples;
}

std::vector<float> F32Samples(const Bytes& bytes) {
    std::vector<float> samples(bytes.size() / 4);
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint32_t bits = kit::Le32(bytes, 4 * i);
        std::memcpy(&samples[i], &bits, 4);
    }
    return samples;
}

const std::vector<std::pair<media::TagField, std::string>>& FfmpegTagNames() {
    using media::TagField;
    static const std::vector<std::pair<TagField, std::string>> names{
        {TagField::Title, "title"},     {TagField::Artist, "artist"},
        {TagField::Album, "album"},     {TagField::AlbumArtist, "album_artist"},
        {TagField::Track, "track"},     {TagField::Disc, "disc"},
        {TagField::Date, "date"},       {TagField::Genre, "genre"},
        {TagField::Comment, "comment"},
    };
    return names;
}

std::string FfmpegTagName(media::TagField field) {
    for (const auto& [f, name] : FfmpegTagNames()) {
        if (f == field) return name;
    }
    // Reached only by a field that the table lacks.
    return "?";
}

std::map<std::string, std::string> FfprobeTags(const std::string& path) {
    const RunResult r = Peer({cli_test::Ffprobe(), "-v", "error", "-show_entries", "format_tags",
                              "-of", "default=noprint_wrappers=1", path});
    std::map<std::string, std::string> tags;
    const std::string prefix = "TAG:";
    for (const std::string& line : cli_test::Lines(r.out)) {
        // Split at the first '=', so a value may hold more of them: "TAG:comment=a=b" gives "a=b"
        // for "comment".
        const size_t eq = line.find('=');
        if (line.compare(0, prefix.size(), prefix) != 0 || eq == std::string::npos) continue;
        tags[line.substr(prefix.size(), eq - prefix.size())] = line.substr(eq + 1);
    }
    return tags;
}

// The chunks go in as they are, so each must bring its own header and any padding.
Bytes WavWithChunks(const std::vector<Bytes>& chunks) {
    kit::ByteWriter body;
    body.Id("WAVE").Chunk("fmt ", kit::FmtPayload(kit::Format{}));
    for (const Bytes& chunk : chunks) body.Raw(chunk);
    body.Chunk("data", Bytes(16, 0));
    kit::ByteWriter file;
    // The RIFF size counts what follows it, "WAVE" included, but not the 8 bytes of the id and the
    // size itself.
    file.Id("RIFF").U32(static_cast<uint32_t>(body.bytes.size())).Raw(body.bytes);
    return file.bytes;
}

const media::Tags& SampleTags() {
    static const media::Tags tags = [] {
        using media::TagField;
        media::Tags t;
        // A hex escape runs on while hex digits follow: "\x8D" ends before "k", but would swallow
        // a letter from a to f.
        t.Set(TagField::Title, "T\xC5\x8Dky\xC5\x8D \xE6\x9D\xB1\xE4\xBA\xAC Night");  // Tōkyō 東京
        t.Set(TagField::Artist, "\xC3\x84rtist Tr\xC3\xB8");  // Ärtist Trø
        t.Set(TagField::Album, "The Album");
        t.Set(TagField::AlbumArtist, "Various Artists");
        t.Set(TagField::Track, "3/12");
        t.Set(TagField::Disc, "1/2");
        t.Set(TagField::Date, "2021-05-03");
        t.Set(TagField::Genre, "Jazz");
        t.Set(TagField::Comment, "Recorded live, second take");
        return t;
    }();
    return tags;
}

}  // namespace media_test
