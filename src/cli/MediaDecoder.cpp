#include "MediaDecoder.h"

#include <mutex>
#include <vector>

#include "DecodedKinds.h"
#include "media/DecodedSource.h"
#include "media/TagReader.h"
#include "media/TagRender.h"
#include "run/RunPlan.h"
#include "wav/PresentedWav.h"
#include "wav/TagChunks.h"

namespace {

// TagLib's file types share state of their own: one session at a time reads tags.
std::mutex tagTurn;

// The pad byte after a chunk of odd size, written as zero whatever the file holds there.
const uint8_t kPad = 0;
wav::MemorySource padSource(&kPad, 1);

// A decoded input file as the WAV file of its samples: the file's bytes, the decoder over
// them, the tag chunks and the presentation of all of it.
class MediaInput : public DecodedInput {
public:
    MediaInput(std::unique_ptr<wav::FileSource> file, std::unique_ptr<media::DecodedSource> samples)
        : file_(std::move(file)), samples_(std::move(samples)) {}

    // A chunk rendered for the presentation; before Present.
    void AddRendered(std::vector<uint8_t> chunk) {
        if (chunk.empty()) return;
        rendered_.push_back(std::make_unique<std::vector<uint8_t>>(std::move(chunk)));
        const std::vector<uint8_t>& bytes = *rendered_.back();
        renderedSources_.push_back(std::make_unique<wav::MemorySource>(bytes.data(), bytes.size()));
        chunks_.push_back({renderedSources_.back().get(), 0, bytes.size()});
    }
    // A chunk of the file itself, its pad byte as zero; before Present.
    void AddFileChunk(const wav::TagChunk& chunk) {
        chunks_.push_back({file_.get(), chunk.offset, 8 + uint64_t{chunk.payloadBytes}});
        if (chunk.payloadBytes % 2 != 0) chunks_.push_back({&padSource, 0, 1});
    }
    void Present(const wav::PresentedFormat& format) {
        presented_ = std::make_unique<wav::PresentedWav>(*samples_, format,
                                                         samples_->Format().Bytes(), chunks_);
    }

    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override {
        return presented_->ReadAt(offset, buffer, count);
    }
    int64_t LengthUpTo(int64_t limit) override { return presented_->LengthUpTo(limit); }
    bool LengthKnown() const override { return samples_->Format().frames >= 0; }
    std::string DecoderError() const override { return samples_->DecoderError(); }

    wav::FileSource& File() { return *file_; }

private:
    std::unique_ptr<wav::FileSource> file_;
    std::unique_ptr<media::DecodedSource> samples_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> rendered_;
    std::vector<std::unique_ptr<wav::MemorySource>> renderedSources_;
    std::vector<wav::ChunkExtent> chunks_;
    std::unique_ptr<wav::PresentedWav> presented_;
};

// The tags of a file that TagLib reads (FLAC, Ogg, MP3, AIFF), as a RIFF INFO list and an
// ID3v2 chunk.
void AddTags(MediaInput& input, const std::string& name) {
    const std::lock_guard<std::mutex> turn(tagTurn);
    const media::Tags tags = media::ReadTags(input.File(), name);
    if (tags.Empty()) return;
    input.AddRendered(media::InfoListChunk(tags));
    input.AddRendered(media::Id3Chunk(tags));
}

// A WAV file's own tag chunks, as the form finds them in a WAV file it reads itself.
void AddWavChunks(MediaInput& input, int fd, const wav::Header& header) {
    for (const wav::TagChunk& chunk :
         wav::FindTagChunks(input.File(), header, BytesAfter(fd, header.sampleStart)))
        input.AddFileChunk(chunk);
}

}  // namespace

InputDecoder::Opened MediaDecoder::Open(int fd, const std::string& name, bool tags) {
    auto file = std::make_unique<wav::FileSource>(fd);
    const std::optional<DecodedKind> kind = KindToDecode(*file);
    if (!kind) return {};
    std::string error;
    std::unique_ptr<media::DecodedSource> samples = media::DecodedSource::Open(*file, error);
    if (!samples) return {nullptr, kind->what + " that the decoder cannot read: " + error};
    const media::DecodedFormat& decoded = samples->Format();
    const wav::PresentedFormat format{decoded.channels, decoded.rate, decoded.sampleBytes};
    if (!wav::PresentedWav::HoldsFrames(format))
        return {nullptr, kind->what + " of " + std::to_string(decoded.channels) +
                             " channels, more than a WAV file's header describes"};
    auto input = std::make_unique<MediaInput>(std::move(file), std::move(samples));
    if (tags && kind->wavHeader)
        AddWavChunks(*input, fd, *kind->wavHeader);
    else if (tags)
        AddTags(*input, name);
    input->Present(format);
    return {std::move(input), {}};
}
