// Samples presented as a WAV file: the header reader finds the format, the claimed length and
// the first sample where the presentation puts them, the tag walk finds the chunks between
// fmt and data, and reads of any size give exactly the bytes of the parts in their order;
// samples past what RIFF describes get RF64 and ds64, samples of unknown length no claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "TestKit.h"
#include "wav/HeaderReader.h"
#include "wav/PresentedWav.h"
#include "wav/TagChunks.h"

namespace {

using kit::Bytes;
using kit::ByteWriter;

// Samples that only report a length and make each byte from its offset: gigabytes without
// memory, and a length that the source learns only at its end (-1) when asked.
class GeneratedSamples : public wav::ByteSource {
public:
    GeneratedSamples(int64_t bytes, bool lengthKnown) : bytes_(bytes), known_(lengthKnown) {}
    static uint8_t ByteAt(int64_t offset) { return static_cast<uint8_t>(offset * 7 + 3); }
    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override {
        auto* out = static_cast<uint8_t*>(buffer);
        size_t n = 0;
        for (; n < count && offset + static_cast<int64_t>(n) < bytes_; ++n)
            out[n] = ByteAt(offset + static_cast<int64_t>(n));
        return static_cast<ssize_t>(n);
    }
    int64_t LengthUpTo(int64_t limit) override { return known_ ? std::min(limit, bytes_) : limit; }

private:
    int64_t bytes_;
    bool known_;
};

Bytes ReadAll(wav::ByteSource& source, size_t piece) {
    Bytes all;
    for (;;) {
        const size_t at = all.size();
        all.resize(at + piece);
        const ssize_t got = source.ReadAt(static_cast<int64_t>(at), all.data() + at, piece);
        EXPECT_GE(got, 0);
        all.resize(at + static_cast<size_t>(std::max<ssize_t>(got, 0)));
        if (got <= 0) return all;
    }
}

TEST(PresentedWav, IsReadAsTheWavFileOfItsPartsInEveryWidth) {
    const Bytes list = ByteWriter{}.Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 1, 2, 3}).bytes;
    const Bytes id3 = ByteWriter{}.Chunk("id3 ", Bytes(10, 0x49)).bytes;
    wav::MemorySource listSource(list.data(), list.size());
    wav::MemorySource id3Source(id3.data(), id3.size());
    for (const int width : {2, 3, 4}) {
        for (const int16_t channels : {int16_t{1}, int16_t{2}, int16_t{6}}) {
            SCOPED_TRACE(std::to_string(width) + " bytes, " + std::to_string(channels) + " channels");
            const wav::PresentedFormat format{channels, 96000, width};
            const Bytes samples = kit::PatternBytes(static_cast<size_t>(format.FrameBytes()) * 101);
            wav::MemorySource sampleSource(samples.data(), samples.size());
            wav::PresentedWav presented(sampleSource, format, static_cast<int64_t>(samples.size()),
                                        {{&listSource, 0, list.size()}, {&id3Source, 0, id3.size()}});

            const kit::Format fmt{.channels = static_cast<uint16_t>(channels),
                                  .rate = 96000,
                                  .bits = static_cast<uint16_t>(8 * width)};
            ByteWriter expected;
            expected.Id("RIFF")
                .U32(static_cast<uint32_t>(4 + 24 + list.size() + id3.size() + 8 + samples.size() +
                                          samples.size() % 2))
                .Id("WAVE")
                .Chunk("fmt ", kit::FmtPayload(fmt))
                .Raw(list)
                .Raw(id3)
                .Chunk("data", samples);
            // Reads that start and end anywhere, across the parts.
            for (const size_t piece : {size_t{1}, size_t{5}, size_t{4096}})
                EXPECT_EQ(ReadAll(presented, piece), expected.bytes) << piece;
            EXPECT_EQ(presented.LengthUpTo(INT64_MAX), static_cast<int64_t>(expected.bytes.size()));
            EXPECT_EQ(presented.SampleStart(),
                      static_cast<int64_t>(12 + 24 + list.size() + id3.size() + 8));

            const wav::Header header = wav::ReadHeader(presented);
            EXPECT_TRUE(header.dataChunkFound);
            EXPECT_EQ(header.formatTag, 1);
            EXPECT_EQ(header.channels, channels);
            EXPECT_EQ(header.sampleRate, 96000);
            EXPECT_EQ(header.blockAlign, format.FrameBytes());
            EXPECT_EQ(header.bitsPerSample, 8 * width);
            EXPECT_EQ(header.sampleStart, presented.SampleStart());
            EXPECT_EQ(wav::ClaimedDataBytes(header), samples.size());
            const auto chunks = wav::FindTagChunks(presented, header,
                                                   static_cast<int64_t>(samples.size()));
            ASSERT_EQ(chunks.size(), 2u);
            EXPECT_EQ(wav::TagChunkBytes(presented, chunks[0]), list);
            EXPECT_EQ(wav::TagChunkBytes(presented, chunks[1]), id3);
        }
    }
}

TEST(PresentedWav, PastWhatRiffDescribesIsRf64) {
    // Just under and just past the 0xFFFFFFFF that RIFF's size cannot reach ("WAVE", fmt
    // and data's head are 36 bytes of it; an odd number of sample bytes is padded).
    const wav::PresentedFormat format{2, 44100, 2};
    const int64_t riffFits = 0xFFFFFFFE - 36;
    for (const int64_t bytes : {riffFits, riffFits + 1, int64_t{6} << 30}) {
        SCOPED_TRACE(bytes);
        GeneratedSamples samples(bytes, true);
        wav::PresentedWav presented(samples, format, bytes, {});
        const wav::Header header = wav::ReadHeader(presented);
        const bool rf64 = bytes > riffFits;
        EXPECT_EQ(header.riffId, rf64 ? "RF64" : "RIFF");
        EXPECT_TRUE(header.dataChunkFound);
        EXPECT_EQ(header.channels, 2);
        EXPECT_EQ(wav::ClaimedDataBytes(header), static_cast<uint64_t>(bytes));
        EXPECT_EQ(header.ds64DataSize.has_value(), rf64);
        Bytes head(static_cast<size_t>(presented.SampleStart()));
        ASSERT_EQ(presented.ReadAt(0, head.data(), head.size()), static_cast<ssize_t>(head.size()));
        const uint64_t fileBytes = static_cast<uint64_t>(presented.SampleStart() + bytes + bytes % 2);
        EXPECT_EQ(presented.LengthUpTo(INT64_MAX), static_cast<int64_t>(fileBytes));
        if (rf64) {
            EXPECT_EQ(kit::Le32(head, 4), 0xFFFFFFFFu);
            EXPECT_EQ(kit::Le64(head, 20), fileBytes - 8);  // ds64: RIFF size, data, frames
            EXPECT_EQ(kit::Le64(head, 28), static_cast<uint64_t>(bytes));
            EXPECT_EQ(kit::Le64(head, 36), static_cast<uint64_t>(bytes) / 4);
            EXPECT_EQ(kit::Le32(head, head.size() - 4), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(kit::Le32(head, 4), fileBytes - 8);
        }
        // The last sample bytes are the samples' own.
        uint8_t last[3];
        const int64_t end = presented.SampleStart() + bytes;
        ASSERT_EQ(presented.ReadAt(end - 2, last, 3), 2 + bytes % 2);
        EXPECT_EQ(last[0], GeneratedSamples::ByteAt(bytes - 2));
        EXPECT_EQ(last[1], GeneratedSamples::ByteAt(bytes - 1));
    }
}

TEST(PresentedWav, SamplesOfUnknownLengthClaimNone) {
    GeneratedSamples samples(4000, false);
    wav::PresentedWav presented(samples, {2, 48000, 3}, -1, {});
    const wav::Header header = wav::ReadHeader(presented);
    EXPECT_TRUE(header.dataChunkFound);
    EXPECT_EQ(header.riffSize, 0xFFFFFFFFu);
    EXPECT_EQ(header.dataSize, 0xFFFFFFFFu);
    EXPECT_FALSE(wav::ClaimedDataBytes(header).has_value());
    // As long as the samples say, and the samples go on to their end.
    EXPECT_EQ(presented.LengthUpTo(1 << 20), 1 << 20);
    const Bytes all = ReadAll(presented, 999);
    ASSERT_EQ(all.size(), static_cast<size_t>(presented.SampleStart()) + 4000);
    EXPECT_EQ(all.back(), GeneratedSamples::ByteAt(3999));
}

TEST(PresentedWav, HoldsFramesWhoseBlockAlignFitsSixteenBits) {
    EXPECT_TRUE(wav::PresentedWav::HoldsFrames({2, 44100, 4}));
    EXPECT_TRUE(wav::PresentedWav::HoldsFrames({16383, 44100, 4}));
    EXPECT_FALSE(wav::PresentedWav::HoldsFrames({16384, 44100, 4}));
    EXPECT_FALSE(wav::PresentedWav::HoldsFrames({0, 44100, 2}));
}

}  // namespace
