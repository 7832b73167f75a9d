// The header reader on every layout of the kit's table, with no form: what it logs,
// whether it found the fmt and the data chunk, where reading stopped, and the fields it keeps.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "HeaderLayouts.h"
#include "TestKit.h"
#include "wav/HeaderReader.h"

namespace {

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

}  // namespace
