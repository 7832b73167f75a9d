// The chunks an output holds besides its samples (the input's tags): written once with the
// header, between its fmt chunk and its data chunk, and counted by the RIFF size of every
// layout after every block, also where the sizes say "to the end" or the growing header
// turns into RF64. The size writes leave the chunks' bytes alone; a failed write goes back
// to the blocks before with the chunks kept; a stream gets them with its header.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "TestKit.h"
#include "run/OutputTarget.h"

namespace {

using kit::Bytes;
using kit::Le32;
using kit::Le64;

// A folder on /var/tmp's disk, where the output reserves its blocks (not on tmpfs).
struct Folder {
    std::string path;
    Folder() {
        char name[] = "/var/tmp/leading_chunks_XXXXXX";
        const char* made = ::mkdtemp(name);
        EXPECT_NE(made, nullptr);
        path = made != nullptr ? made : "/var/tmp";
    }
    ~Folder() {
        ::unlink((path + "/out.wav").c_str());
        ::rmdir(path.c_str());
    }
    std::string Output() const { return path + "/out.wav"; }
};

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An odd LIST chunk (a pad byte after it) and an iXML chunk, as the run copies them.
const Bytes kChunks = kit::ByteWriter{}
                          .Chunk("LIST", kit::ByteWriter{}.Id("INFO").Text("INAMabc").bytes)
                          .Chunk("iXML", Bytes(100, 'x'))
                          .bytes;

// A new output in `folder` with kChunks before its samples, named and empty.
void CreateWithChunks(OutputFile& file, const Folder& folder, const OutputLayout& layout) {
    file.SetLeadingChunks(kChunks);
    ASSERT_TRUE(file.Create(folder.Output(), layout, {2, 48000}).Ok());
    ASSERT_TRUE(file.Place(std::nullopt, std::nullopt).Ok());
}

const Bytes kBlock = kit::PatternBytes(1024);

struct LayoutCase {
    const char* name;
    const OutputLayout& layout;
    const char* before;  // the chunks the header has before fmt
};

const LayoutCase kLayouts[] = {
    {"RIFF", RiffLayout(), ""},
    {"open RIFF", OpenRiffLayout(), ""},
    {"RIFF with JUNK", GrowingLayout(), "[JUNK]"},
    {"RF64", Rf64Layout(), "[ds64]"},
};

// The file's chunk ids after "WAVE", and the offset of the data chunk's payload.
std::string Walk(const Bytes& file, size_t& dataAt) {
    std::string ids;
    for (size_t at = 12; at + 8 <= file.size();) {
        const std::string id(file.begin() + static_cast<long>(at),
                             file.begin() + static_cast<long>(at) + 4);
        ids += "[" + id + "]";
        if (id == "data") {
            dataAt = at + 8;
            break;
        }
        const uint32_t size = Le32(file, at + 4);
        at += 8 + size + (size & 1);
    }
    return ids;
}

// The RIFF size and the data size the header gives: RF64's from ds64.
uint64_t RiffSize(const Bytes& file) {
    return Le32(file, 4) == 0xFFFFFFFFu ? Le64(file, 20) : Le32(file, 4);
}
uint64_t DataSize(const Bytes& file, size_t dataAt) {
    const uint32_t size = Le32(file, dataAt - 4);
    return size == 0xFFFFFFFFu && Le32(file, 4) == 0xFFFFFFFFu ? Le64(file, 28) : size;
}

// The file after every block: the chunks whole before "data", the RIFF size counting them,
// the data size the samples so far; the reserved blocks given back to the file's end.
TEST(LeadingChunks, StandBeforeTheDataChunkAndTheSizesCountThemAfterEveryBlock) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        Folder folder;
        OutputFile file;
        ASSERT_NO_FATAL_FAILURE(CreateWithChunks(file, folder, c.layout));
        file.Reserve(3 * kBlock.size());
        Bytes samples;
        for (int block = 0; block <= 3; ++block) {
            SCOPED_TRACE(block);
            if (block > 0) {
                ASSERT_TRUE(file.Append(kBlock.data(), kBlock.size()).Ok());
                samples.insert(samples.end(), kBlock.begin(), kBlock.end());
                ASSERT_TRUE(file.SetDataBytes(samples.size(), samples.size() / 8).Ok());
            }
            if (block == 3) {
                ASSERT_TRUE(file.Finish().Ok());
            }
            const Bytes out = ReadAll(folder.Output());
            size_t dataAt = 0;
            EXPECT_EQ(Walk(out, dataAt), std::string(c.before) + "[fmt ][LIST][iXML][data]");
            ASSERT_EQ(dataAt, c.layout.HeaderBytes() + kChunks.size());
            EXPECT_EQ(Bytes(out.begin() + static_cast<long>(dataAt - 8 - kChunks.size()),
                            out.begin() + static_cast<long>(dataAt - 8)),
                      kChunks);
            EXPECT_EQ(RiffSize(out), out.size() - 8);
            EXPECT_EQ(DataSize(out, dataAt), samples.size());
            EXPECT_EQ(Bytes(out.begin() + static_cast<long>(dataAt), out.end()), samples);
        }
    }
}

// Sizes past RIFF's, set without writing the samples: "to the end" in both 32-bit sizes
// with the chunks before them; RF64, and the growing header become RF64, count them in
// ds64's RIFF size.
TEST(LeadingChunks, AreCountedPastRiffsSizes) {
    constexpr uint64_t kData = uint64_t{5} << 30;
    struct Case {
        const char* name;
        const OutputLayout& layout;
        const char* riffId;
        uint32_t riffSize, dataSize;  // the 32-bit fields
        uint64_t ds64Riff;            // 0 for none
    };
    const uint64_t rf64Riff = kData + 74 + kChunks.size();
    const Case cases[] = {
        {"open RIFF", OpenRiffLayout(), "RIFF", 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {"RIFF with JUNK", GrowingLayout(), "RF64", 0xFFFFFFFFu, 0xFFFFFFFFu, rf64Riff},
        {"RF64", Rf64Layout(), "RF64", 0xFFFFFFFFu, 0xFFFFFFFFu, rf64Riff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        OutputFile file;
        ASSERT_NO_FATAL_FAILURE(CreateWithChunks(file, folder, c.layout));
        ASSERT_TRUE(file.SetDataBytes(kData, kData / 8).Ok());
        const Bytes out = ReadAll(folder.Output());
        const size_t dataAt = c.layout.HeaderBytes() + kChunks.size();
        ASSERT_EQ(out.size(), dataAt);
        EXPECT_EQ(std::string(out.begin(), out.begin() + 4), c.riffId);
        EXPECT_EQ(Le32(out, 4), c.riffSize);
        EXPECT_EQ(std::string(out.begin() + static_cast<long>(dataAt) - 8,
                              out.begin() + static_cast<long>(dataAt) - 4),
                  "data");
        EXPECT_EQ(Le32(out, dataAt - 4), c.dataSize);
        EXPECT_EQ(Bytes(out.begin() + static_cast<long>(c.layout.LeadingChunksOffset()),
                        out.begin() + static_cast<long>(dataAt) - 8),
                  kChunks);
        if (c.ds64Riff == 0) continue;
        EXPECT_EQ(std::string(out.begin() + 12, out.begin() + 16), "ds64");
        EXPECT_EQ(Le64(out, 20), c.ds64Riff);
        EXPECT_EQ(Le64(out, 28), kData);
        EXPECT_EQ(Le64(out, 36), kData / 8);
    }
}

// The size writes after the blocks do not rewrite the chunks: bytes put in their place
// after the header was written stay, through the growing header's turn into RF64 too.
TEST(LeadingChunks, AreWrittenOnceWithTheHeader) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        Folder folder;
        OutputFile file;
        ASSERT_NO_FATAL_FAILURE(CreateWithChunks(file, folder, c.layout));
        const Bytes marks(kChunks.size(), 0xA5);
        const int fd = ::open(folder.Output().c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto at = static_cast<off_t>(c.layout.LeadingChunksOffset());
        ASSERT_EQ(::pwrite(fd, marks.data(), marks.size(), at), static_cast<ssize_t>(marks.size()));
        ::close(fd);
        ASSERT_TRUE(file.Append(kBlock.data(), kBlock.size()).Ok());
        ASSERT_TRUE(file.SetDataBytes(kBlock.size(), kBlock.size() / 8).Ok());
        ASSERT_TRUE(file.SetDataBytes(uint64_t{5} << 30, (uint64_t{5} << 30) / 8).Ok());
        ASSERT_TRUE(file.SetDataBytes(kBlock.size(), kBlock.size() / 8).Ok());
        const Bytes out = ReadAll(folder.Output());
        ASSERT_GE(out.size(), static_cast<size_t>(at) + marks.size());
        EXPECT_EQ(Bytes(out.begin() + at, out.begin() + at + static_cast<long>(marks.size())),
                  marks);
    }
}

// A block whose write fails (the file-size limit cuts it) goes: the file is the header, the
// chunks and the blocks before, as its sizes say.
TEST(LeadingChunks, StayWhenAFailedBlockIsCutOff) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        Folder folder;
        OutputFile file;
        ASSERT_NO_FATAL_FAILURE(CreateWithChunks(file, folder, c.layout));
        ASSERT_TRUE(file.Append(kBlock.data(), kBlock.size()).Ok());
        ASSERT_TRUE(file.SetDataBytes(kBlock.size(), kBlock.size() / 8).Ok());
        const size_t valid = c.layout.HeaderBytes() + kChunks.size() + kBlock.size();
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit limit = old;
        limit.rlim_cur = valid + kBlock.size() / 2;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const Result appended = file.Append(kBlock.data(), kBlock.size());
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(appended.error, EFBIG);
        file.Restore(kBlock.size(), kBlock.size() / 8);

        const Bytes out = ReadAll(folder.Output());
        ASSERT_EQ(out.size(), valid);
        size_t dataAt = 0;
        EXPECT_EQ(Walk(out, dataAt), std::string(c.before) + "[fmt ][LIST][iXML][data]");
        EXPECT_EQ(RiffSize(out), out.size() - 8);
        EXPECT_EQ(DataSize(out, dataAt), kBlock.size());
        EXPECT_EQ(Bytes(out.begin() + static_cast<long>(dataAt), out.end()), kBlock);
    }
}

// A stream's header is written once, with the chunks in it and sizes that count them; the
// end adds nothing after the samples.
TEST(LeadingChunks, AStreamGetsThemWithItsHeader) {
    struct Case {
        const char* name;
        const OutputLayout& layout;
        uint64_t planned;
        uint32_t riffSize, dataSize;
    };
    const auto block = static_cast<uint32_t>(kBlock.size());
    const auto chunks = static_cast<uint32_t>(kChunks.size());
    const Case cases[] = {
        {"RIFF", RiffLayout(), block, 38 + chunks + block, block},
        {"RIFF to the end", OpenRiffLayout(), uint64_t{5} << 30, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        OutputStream stream(fds[1]);
        stream.SetLeadingChunks(kChunks);
        ASSERT_TRUE(stream.Begin(c.layout, {2, 48000}, c.planned, c.planned / 8).Ok());
        ASSERT_TRUE(stream.Append(kBlock.data(), kBlock.size()).Ok());
        ASSERT_TRUE(stream.SetDataBytes(kBlock.size(), kBlock.size() / 8).Ok());
        ASSERT_TRUE(stream.Finish().Ok());
        ::close(fds[1]);
        Bytes out(64 << 10);
        size_t got = 0;
        for (ssize_t n; (n = ::read(fds[0], out.data() + got, out.size() - got)) > 0;)
            got += static_cast<size_t>(n);
        ::close(fds[0]);
        out.resize(got);
        size_t dataAt = 0;
        EXPECT_EQ(Walk(out, dataAt), "[fmt ][LIST][iXML][data]");
        ASSERT_EQ(dataAt, 46 + kChunks.size());
        EXPECT_EQ(Bytes(out.begin() + 38, out.begin() + 38 + chunks), kChunks);
        EXPECT_EQ(Le32(out, 4), c.riffSize);
        EXPECT_EQ(Le32(out, dataAt - 4), c.dataSize);
        EXPECT_EQ(Bytes(out.begin() + static_cast<long>(dataAt), out.end()), kBlock);
    }
}

}  // namespace
