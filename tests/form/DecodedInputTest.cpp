// The form with a decoder that the command line gives it: an input file the decoder takes
// is read as the WAV file it presents (its 32-bit samples too, in both conversions), one it
// cannot open is refused before anything is logged, every other file is read as it is; a
// WAV file's own 32-bit samples stay refused, as the window refuses them. A length that the
// decoder does not know is read as a stream's, a decoder's failure ends the run with its
// words, and the presented tag chunks are kept as a WAV file's.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "FormFixture.h"
#include "form/InputDecoder.h"
#include "wav/PresentedWav.h"

namespace {

using kit::Le32;

// A file the fake decoder takes: "FAKE", the rate (32 bits), the channels and the sample
// width (8 bits each), flags, then packed samples.
constexpr uint8_t kLengthUnknown = 1;  // the decoder learns the length at the end only
constexpr uint8_t kFailsHalfWay = 2;   // the decoder fails after half the samples
constexpr uint8_t kWithTags = 4;       // the file has a title

Bytes FakeFile(int channels, int width, uint8_t flags, const Bytes& samples) {
    ByteWriter w;
    w.Id("FAKE").U32(48000);
    w.bytes.insert(w.bytes.end(), {static_cast<uint8_t>(channels), static_cast<uint8_t>(width), flags});
    return w.Raw(samples).bytes;
}

// The samples of a fake file, which fail half way when the file says so.
class FakeSamples : public wav::ByteSource {
public:
    FakeSamples(Bytes samples, bool failsHalfWay)
        : samples_(std::move(samples)), failAt_(failsHalfWay ? samples_.size() / 2 : SIZE_MAX) {}
    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override {
        const auto at = static_cast<size_t>(offset);
        if (at + count > failAt_) {
            failed_ = true;
            errno = EIO;
            return -1;
        }
        const size_t n = at >= samples_.size() ? 0 : std::min(count, samples_.size() - at);
        std::memcpy(buffer, samples_.data() + at, n);
        return static_cast<ssize_t>(n);
    }
    int64_t LengthUpTo(int64_t limit) override {
        return std::min<int64_t>(limit, static_cast<int64_t>(samples_.size()));
    }
    bool failed_ = false;

private:
    Bytes samples_;
    size_t failAt_;
};

class FakeInput : public DecodedInput {
public:
    FakeInput(const Bytes& file, bool tags)
        : samples_(Bytes(file.begin() + 11, file.end()), (file[10] & kFailsHalfWay) != 0),
          known_((file[10] & kLengthUnknown) == 0) {
        if (tags && (file[10] & kWithTags) != 0)
            title_ = ByteWriter{}.Chunk("LIST", ByteWriter{}.Id("INFO").Chunk("INAM", Bytes(5, 'T')).bytes).bytes;
        std::vector<wav::ChunkExtent> chunks;
        titleSource_ = std::make_unique<wav::MemorySource>(title_.data(), title_.size());
        if (!title_.empty()) chunks.push_back({titleSource_.get(), 0, title_.size()});
        presented_ = std::make_unique<wav::PresentedWav>(
            samples_, wav::PresentedFormat{file[8], 48000, file[9]},
            known_ ? static_cast<int64_t>(file.size() - 11) : -1, chunks);
    }
    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override {
        return presented_->ReadAt(offset, buffer, count);
    }
    int64_t LengthUpTo(int64_t limit) override { return presented_->LengthUpTo(limit); }
    bool LengthKnown() const override { return known_; }
    std::string DecoderError() const override {
        return samples_.failed_ ? "the fake decoder lost its place" : "";
    }

private:
    FakeSamples samples_;
    bool known_;
    Bytes title_;
    std::unique_ptr<wav::MemorySource> titleSource_;
    std::unique_ptr<wav::PresentedWav> presented_;
};

// Takes "FAKE" files, refuses "BAD!" ones, leaves the rest to the header reader.
class FakeDecoder : public InputDecoder {
public:
    Opened Open(int fd, const std::string& name, bool tags) override {
        ++opened;
        lastName = name;
        struct stat info {};
        if (::fstat(fd, &info) != 0) return {nullptr, "cannot be looked at"};
        Bytes file(static_cast<size_t>(info.st_size));
        const ssize_t got = ::pread(fd, file.data(), file.size(), 0);
        file.resize(static_cast<size_t>(std::max<ssize_t>(got, 0)));
        if (file.size() >= 4 && std::memcmp(file.data(), "BAD!", 4) == 0)
            return {nullptr, "a bad file that the fake decoder cannot read: it is bad"};
        if (file.size() < 11 || std::memcmp(file.data(), "FAKE", 4) != 0) return {};
        return {std::make_unique<FakeInput>(file, tags), {}};
    }
    int opened = 0;
    std::string lastName;
};

class DecodedInputTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        decoder = std::make_shared<FakeDecoder>();
        form->commandLine.decoder = decoder;
    }
    // Chooses `file` (written as in.x), then the output through (2) where it is offered,
    // and converts; the output's bytes.
    Bytes Convert(const Bytes& file, bool fourChannel) {
        ChooseInput(Write("in.x", file));
        output = Path("out.wav");
        std::filesystem::remove(output);
        if (form->Button2->Enabled())
            ChooseOutput(output);
        else
            form->SaveDialog1->SetFileName(output);
        windows.Click(fourChannel ? *form->Button4 : *form->Button5);
        return Read(output);
    }

    std::shared_ptr<FakeDecoder> decoder;
    std::string output;
};

const Bytes k32BitStereo = PatternBytes(8 * 5000, 3);

TEST_F(DecodedInputTest, ThirtyTwoBitSamplesConvertInBothConversions) {
    Bytes out = Convert(FakeFile(2, 4, 0, k32BitStereo), false);
    EXPECT_EQ(form->lastStep.outcome, Outcome::Converted);
    EXPECT_EQ(decoder->lastName, Path("in.x"));
    // (1) logged the presented header, and offered (2) for its stereo 32-bit samples.
    const auto lines = Lines(*form);
    EXPECT_EQ(lines[0], "RIFF");
    EXPECT_NE(std::find(lines.begin(), lines.end(), " nbit=32"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "データサイズは、32ビットです。 "), lines.end());
    EXPECT_TRUE(form->inputDecoded);
    kit::ExpectOutputHeader(out, 2, 48000);
    EXPECT_EQ(kit::DataChunk(out), k32BitStereo);  // the same channels: as they are

    out = Convert(FakeFile(2, 4, 0, k32BitStereo), true);
    EXPECT_EQ(form->lastStep.outcome, Outcome::Converted);
    kit::ExpectOutputHeader(out, 4, 48000);
    EXPECT_EQ(kit::DataChunk(out), kit::StereoTwice(k32BitStereo));
}

TEST_F(DecodedInputTest, AWavFilesOwnThirtyTwoBitSamplesStayRefused) {
    const Bytes wav = PlainWav({.channels = 2, .rate = 48000, .bits = 32}, k32BitStereo);
    // The decoder leaves it to the reader, and so does the window, which has none.
    for (const bool withDecoder : {true, false}) {
        SCOPED_TRACE(withDecoder ? "the command line's decoder" : "the window");
        if (!withDecoder) form->commandLine.decoder.reset();
        Convert(wav, false);
        EXPECT_FALSE(form->inputDecoded);
        EXPECT_EQ(form->lastStep.outcome, Outcome::UnsupportedWidth);
        EXPECT_FALSE(std::filesystem::exists(output));
    }
    EXPECT_GT(decoder->opened, 0);
}

TEST_F(DecodedInputTest, AFileTheDecoderCannotOpenIsRefusedAtTheFirstStep) {
    ChooseInput(Write("in.x", Bytes{'B', 'A', 'D', '!', 0, 0}));
    EXPECT_EQ(form->lastStep.outcome, Outcome::DecoderRefused);
    EXPECT_EQ(form->lastStep.detail, "a bad file that the fake decoder cannot read: it is bad");
    EXPECT_TRUE(Lines(*form).empty());
    EXPECT_FALSE(form->Button2->Enabled());
    EXPECT_EQ(form->channel, 0);
    // The pre-flight says the same.
    EXPECT_EQ(form->Preflight(false, Path("out.wav")).outcome, Outcome::DecoderRefused);
}

TEST_F(DecodedInputTest, ALengthTheDecoderDoesNotKnowIsReadAsAStreamsIs) {
    const Bytes out = Convert(FakeFile(2, 3, kLengthUnknown, PatternBytes(6 * 7000)), false);
    EXPECT_EQ(form->lastStep.outcome, Outcome::Converted);
    // The header claimed nothing: the file keeps the room for ds64 (a JUNK chunk), its
    // samples all there.
    ASSERT_GT(out.size(), 12u);
    EXPECT_EQ(std::string(out.begin() + 12, out.begin() + 16), "JUNK");
    EXPECT_EQ(kit::DataChunk(out), kit::WidenedTo32(PatternBytes(6 * 7000), 3));
}

TEST_F(DecodedInputTest, ADecoderFailureEndsTheRunWithItsWords) {
    // Eight blocks of 24-bit stereo: the first four come before the failure.
    const Bytes samples = PatternBytes(8 * 196608);
    const Bytes out = Convert(FakeFile(2, 3, kFailsHalfWay, samples), false);
    EXPECT_EQ(form->lastStep.outcome, Outcome::ReadFailed);
    EXPECT_EQ(form->lastStep.error, 0);
    EXPECT_EQ(form->lastStep.detail,
              "decoding failed after 2.73 seconds: the fake decoder lost its place");
    EXPECT_EQ(Lines(*form).back(), "入力ファイルの読み込みに失敗しました。エラー");
    // The blocks before the failure, a valid WAV file of them.
    kit::ExpectOutputHeader(out, 2, 48000);
    EXPECT_EQ(kit::DataChunk(out),
              kit::WidenedTo32(Bytes(samples.begin(), samples.begin() + 4 * 196608), 3));
}

TEST_F(DecodedInputTest, ThePresentedTagsAreKeptAsAWavFilesAre) {
    const Bytes title =
        ByteWriter{}.Chunk("LIST", ByteWriter{}.Id("INFO").Chunk("INAM", Bytes(5, 'T')).bytes).bytes;
    const Bytes file = FakeFile(2, 2, kWithTags, PatternBytes(4 * 100));
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "--keep-tags" : "without");
        form->commandLine.keepTags = keep;
        const Bytes out = Convert(file, false);
        EXPECT_EQ(form->lastStep.outcome, Outcome::Converted);
        const bool found = std::search(out.begin(), out.end(), title.begin(), title.end()) != out.end();
        EXPECT_EQ(found, keep);
        EXPECT_EQ(Le32(out, 4), out.size() - 8);
    }
}

}  // namespace
