// The chunks an output file gets after its samples when it finishes (the input's tags):
// appended whole and counted by the RIFF size of every layout in the same header write;
// left out where the sizes say "to the end"; and when writing them fails (a file size
// limit), the file goes back to its samples alone.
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

struct Folder {
    std::string path;
    Folder() {
        char name[] = "/tmp/closing_chunks_XXXXXX";
        const char* made = ::mkdtemp(name);
        EXPECT_NE(made, nullptr);
        path = made != nullptr ? made : "/tmp";
    }
    ~Folder() {
        ::unlink((path + "/out.wav").c_str());
        ::rmdir(path.c_str());
    }
};

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

const Bytes kSamples = kit::PatternBytes(1024);
const Bytes kList =
    kit::ByteWriter{}.Chunk("LIST", kit::ByteWriter{}.Id("INFO").Text("INAMabc").bytes).bytes;

// An output of `layout` with kSamples in it, named; the closing chunks are set.
void Start(OutputFile& file, const std::string& name, const OutputLayout& layout) {
    ASSERT_TRUE(file.Create(name, layout, {2, 48000}).Ok());
    ASSERT_TRUE(file.Place(std::nullopt, std::nullopt).Ok());
    ASSERT_TRUE(file.Append(kSamples.data(), kSamples.size()).Ok());
    ASSERT_TRUE(file.SetDataBytes(kSamples.size(), kSamples.size() / 8).Ok());
    file.SetClosingChunks(kList);
}

TEST(ClosingChunks, FollowTheSamplesAndTheRiffSizeCountsThem) {
    struct Case {
        const char* name;
        const OutputLayout& layout;
        size_t riffSizeAt;  // 4: 32-bit; 20: ds64's 64-bit field
    };
    const Case cases[] = {
        {"RIFF", RiffLayout(), 4},
        {"open RIFF", OpenRiffLayout(), 4},
        {"RIFF with JUNK", GrowingLayout(), 4},
        {"RF64", Rf64Layout(), 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string name = folder.path + "/out.wav";
        OutputFile file;
        Start(file, name, c.layout);
        ASSERT_TRUE(file.Finish().Ok());
        EXPECT_FALSE(file.ClosingChunksLeftOut());
        const Bytes out = ReadAll(name);
        const size_t header = c.layout.HeaderBytes();
        ASSERT_EQ(out.size(), header + kSamples.size() + kList.size());
        EXPECT_EQ(Bytes(out.begin() + static_cast<long>(header + kSamples.size()), out.end()),
                  kList);
        const uint64_t riffSize =
            c.riffSizeAt == 4 ? kit::Le32(out, 4) : kit::Le64(out, c.riffSizeAt);
        EXPECT_EQ(riffSize, out.size() - 8);
    }
}

TEST(ClosingChunks, AreLeftOutWhereTheSizesSayToTheEnd) {
    Folder folder;
    const std::string name = folder.path + "/out.wav";
    OutputFile file;
    Start(file, name, OpenRiffLayout());
    // The sizes of an output past 4 GiB, without writing one.
    ASSERT_TRUE(file.SetDataBytes(uint64_t{5} << 30, (uint64_t{5} << 30) / 8).Ok());
    ASSERT_TRUE(file.Finish().Ok());
    EXPECT_TRUE(file.ClosingChunksLeftOut());
    const Bytes out = ReadAll(name);
    EXPECT_EQ(out.size(), 46 + kSamples.size());
    EXPECT_EQ(kit::Le32(out, 4), 0xFFFFFFFFu);
    EXPECT_EQ(kit::Le32(out, 42), 0xFFFFFFFFu);
}

TEST(ClosingChunks, ThatCannotBeWrittenLeaveTheSamplesAlone) {
    Folder folder;
    const std::string name = folder.path + "/out.wav";
    OutputFile file;
    Start(file, name, RiffLayout());
    // The file may grow by a few bytes only: the chunks' write fails part way.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = 46 + kSamples.size() + 4;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const StepResult finished = file.Finish();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(static_cast<int>(finished.outcome), static_cast<int>(Outcome::WriteFailed));
    EXPECT_EQ(finished.error, EFBIG);
    EXPECT_TRUE(file.ClosingChunksLeftOut());
    const Bytes out = ReadAll(name);
    kit::ExpectConsistentSizes(out);
    EXPECT_EQ(out.size(), 46 + kSamples.size());
}

}  // namespace
