// The header reader on files built from bytes, with no form: every layout of the kit's
// table (the chunk walk past chunks that hold the ids in their text, large chunks, odd and
// broken sizes where the byte scan takes over, fact chunks, the fmt search and its reach,
// empty and cut files, fmt chunks of other sizes), then RF64 and the size a conversion takes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "HeaderLayouts.h"
#include "TestKit.h"
#include "wav/HeaderReader.h"

namespace {

using kit::Bytes;
using kit::ByteWriter;
using kit::Join;

// The number a field's log line shows (" channel=2"), or nullopt when the log has no such line.
std::optional<long> LoggedField(const kit::LogLines& lines, const std::string& label) {
    for (const std::string& line : lines)
        if (line.rfind(label, 0) == 0) return std::stol(line.substr(label.size()));
    return std::nullopt;
}

class HeaderLayout : public ::testing::TestWithParam<kit::HeaderLayout> {};

TEST_P(HeaderLayout, LogsAndStopsWhereTheHeaderSays) {
    const kit::HeaderLayout& c = GetParam();
    wav::MemorySource source(c.file.data(), c.file.size());
    const wav::Header h = wav::ReadHeader(source);
    EXPECT_EQ(h.fmtFound, c.fmtFound);
    EXPECT_EQ(h.lines, c.lines);
    EXPECT_EQ(h.dataChunkFound, c.dataChunkFound);
    EXPECT_EQ(h.sampleStart, c.sampleStart);
    if (c.dataSize) {
        EXPECT_EQ(h.dataSize, *c.dataSize);
    }
    // The fields the form copies are the ones the log shows.
    if (const auto channels = LoggedField(c.lines, " channel=")) {
        EXPECT_EQ(h.channels, *channels);
    }
    if (const auto bits = LoggedField(c.lines, " nbit=")) {
        EXPECT_EQ(h.bitsPerSample, *bits);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, HeaderLayout, ::testing::ValuesIn(kit::HeaderLayouts()),
                         kit::ParamName);

// An RF64 file keeps the true data size in ds64; the chunk after the data must not be
// taken for samples.
TEST(HeaderReader, Rf64TakesTheDataSizeFromDs64) {
    const Bytes samples = kit::PatternBytes(600);
    ByteWriter w = ByteWriter{}.Id("RF64").U32(0xFFFFFFFFu).Id("WAVE");
    w.Id("ds64").U32(28).U64(0).U64(samples.size()).U64(100).U32(0);
    w.Chunk("fmt ", kit::FmtPayload({.channels = 2, .rate = 48000, .bits = 24}))
        .Id("data")
        .U32(0xFFFFFFFFu)
        .Raw(samples)
        .Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 0});
    wav::MemorySource source(w.bytes.data(), w.bytes.size());
    const wav::Header h = wav::ReadHeader(source);

    const kit::LogLines fmt = kit::FmtLines("16", "48000", "2", "288000", "6", "24");
    EXPECT_EQ(h.lines, Join({{"RF64", "-1", "WAVE", "+sub chanck 1", "error:head is not fmt ",
                              " find <fmt >", "ds64"},
                             {fmt.begin() + 1, fmt.end()},
                             {"+sub chanck 2", "data", "-1"}}));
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
