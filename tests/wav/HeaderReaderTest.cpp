// The header reader on byte-built files, with no form: RF64's data size, what a header
// claims, and the size a conversion takes. (Its layouts are the kit's table, in
// HeaderLayoutTest.)
#include <gtest/gtest.h>

#include <optional>

#include "HeaderLayouts.h"
#include "TestKit.h"
#include "wav/HeaderReader.h"

namespace {

using kit::Bytes;
using kit::ByteWriter;
using Lines = std::vector<std::string>;

const kit::Format kStereo24{.channels = 2, .rate = 48000, .bits = 24};
const Lines kFmt24 = {"16", " freq=48000", " channel=2", " navg=288000", " nblock=6", " nbit=24"};

using kit::Join;

Bytes Text(const char* s, size_t n) { return Bytes(s, s + n); }
ByteWriter& Fmt(ByteWriter& w) { return w.Chunk("fmt ", kit::FmtPayload(kStereo24)); }

// An RF64 file keeps the true data size in ds64; the chunk after the data must not be
// taken for samples.
TEST(HeaderReader, Rf64TakesTheDataSizeFromDs64) {
    const Bytes samples = kit::PatternBytes(600);
    ByteWriter w = ByteWriter{}.Id("RF64").U32(0xFFFFFFFFu).Id("WAVE");
    w.Id("ds64").U32(28).U64(0).U64(samples.size()).U64(100).U32(0);
    Fmt(w)
        .Id("data")
        .U32(0xFFFFFFFFu)
        .Raw(samples)
        .Chunk("LIST", Text("INFOISFT\x04\0\0\0abc\0", 16));
    wav::MemorySource source(w.bytes.data(), w.bytes.size());
    const wav::Header h = wav::ReadHeader(source);

    EXPECT_EQ(h.lines, Join({{"RF64", "4294967295", "WAVE", "+sub chanck 1",
                              "error:head is not fmt ", " find <fmt >", "ds64"},
                             kFmt24,
                             {"+sub chanck 2", "data", "4294967295"}}));
    EXPECT_TRUE(h.dataChunkFound);
    EXPECT_EQ(h.sampleStart, 12 + 36 + 24 + 8);
    ASSERT_TRUE(h.ds64DataSize.has_value());
    const int64_t available = static_cast<int64_t>(w.bytes.size()) - h.sampleStart;
    EXPECT_EQ(wav::SampleDataBytes(h, available), 600);

    // A ds64 size beyond the file is not believed: everything there is converted.
    kit::PutLe32(w.bytes, 12 + 8 + 8, 0x7FFFFFFF);
    wav::MemorySource wrong(w.bytes.data(), w.bytes.size());
    EXPECT_EQ(wav::SampleDataBytes(wav::ReadHeader(wrong), available), available);
}

// What a header claims is what the command line's warnings compare the input with: a size
// field, or RF64's ds64 size, but not the 0 or 0xFFFFFFFF of a stream of unknown length.
TEST(HeaderReader, ClaimsTheDataSizeOrDs64sButNoUnknownLength) {
    constexpr uint64_t kBig = uint64_t{5} << 30;
    const struct {
        const char* name;
        uint32_t dataSize;
        std::optional<uint64_t> ds64;
        std::optional<uint64_t> claimed;
    } cases[] = {
        {"a size", 100, std::nullopt, 100},
        {"0", 0, std::nullopt, std::nullopt},
        {"0xFFFFFFFF", 0xFFFFFFFFu, std::nullopt, std::nullopt},
        {"RF64", 0xFFFFFFFFu, kBig, kBig},
        {"a size beside ds64", 100, kBig, 100},
        {"0 beside ds64", 0, kBig, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wav::ClaimedDataBytes(c.dataSize, c.ds64), c.claimed) << c.name;
}

TEST(HeaderReader, SampleDataBytesTrustsOnlyASizeThatFits) {
    wav::Header h;
    for (const auto& [field, available, expected] :
         std::vector<std::tuple<uint32_t, int64_t, int64_t>>{{100, 500, 100},
                                                             {500, 500, 500},
                                                             {501, 500, 500},
                                                             {0, 500, 500},
                                                             {0xFFFFFFFFu, 500, 500},
                                                             {100, -4, 0}}) {
        h.dataSize = field;
        EXPECT_EQ(wav::SampleDataBytes(h, available), expected) << field << " of " << available;
    }
}

}  // namespace
