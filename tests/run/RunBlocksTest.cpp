// The block loop without a form: real output files in a fresh folder, inputs in memory or
// from a source that fails or blocks where the test says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>

#include "TestKit.h"
#include "run/BlockPipeline.h"
#include "run/RunBlocks.h"

namespace {

using kit::Bytes;

// 16-bit stereo: 131072 bytes a block.
constexpr int kBlockBytes = 131072;

std::string FreshFolder() {
    char name[] = "/tmp/run_blocks_XXXXXX";
    const char* made = ::mkdtemp(name);
    EXPECT_NE(made, nullptr);
    return made != nullptr ? made : "/tmp";
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

StreamFacts Stereo16(int64_t sampleBytes) {
    StreamFacts facts;
    facts.format = {1, std::nullopt, 48000, 2, 4, 16};
    facts.dataChunkFound = true;
    facts.dataSize = static_cast<uint32_t>(sampleBytes);
    return facts;
}

// Samples in memory; from `failAt` on, reads fail with `error` (after raising `stop`, when
// given: a signal that came while the read was blocked).
class ScriptedSource : public wav::ByteSource {
public:
    explicit ScriptedSource(Bytes bytes) : bytes_(std::move(bytes)) {}
    int64_t failAt = INT64_MAX;
    int error = EIO;
    std::atomic<int>* stop = nullptr;

    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override {
        if (offset >= failAt) {
            if (stop != nullptr) *stop = SIGINT;
            errno = error;
            return -1;
        }
        wav::MemorySource memory(bytes_.data(), bytes_.size());
        return memory.ReadAt(offset, buffer, count);
    }
    int64_t LengthUpTo(int64_t limit) override {
        return std::min<int64_t>(limit, static_cast<int64_t>(bytes_.size()));
    }

private:
    Bytes bytes_;
};

struct TrialRun {
    std::string folder = FreshFolder();
    std::string output = folder + "/out.wav";
    bool readAhead = false;
    ConversionStats stats;
    std::vector<int> progress;
    std::function<void()> afterBlock;      // runs with each progress report
    const OutputLayout* layout = nullptr;  // in place of the plan's, when set

    Result Go(wav::ByteSource& source, int64_t sampleBytes, int32_t limitFrames = -1,
              const std::atomic<int>* stop = nullptr) {
        RunPlan plan;
        const Result planned = PlanRun(ConversionKind::SameChannels(), Stereo16(sampleBytes),
                                       sampleBytes, limitFrames, plan);
        if (!planned.Ok()) return planned;
        if (layout != nullptr) plan.layout = layout;
        OutputFile file;
        if (const Result created = file.Create(output, *plan.layout, plan.format); !created.Ok())
            return created;
        if (const Result placed = file.Place(std::nullopt, std::nullopt); !placed.Ok())
            return placed;
        const WorkBuffer buffer(plan.kind.BufferBytes());
        RunHooks hooks;
        hooks.progress = [this](int percent) {
            progress.push_back(percent);
            if (afterBlock) afterBlock();
        };
        hooks.stopRequest = stop;
        hooks.stats = &stats;
        hooks.readAhead = readAhead;
        return RunBlocks(source, file, plan, buffer, hooks);
    }
    ~TrialRun() {
        ::unlink(output.c_str());
        ::rmdir(folder.c_str());
    }
};

// Every case runs block after block, and with the next block read on a second thread.
class BlockLoop : public testing::TestWithParam<bool> {};

TEST_P(BlockLoop, ConvertsEveryBlockAndEndsTheProgressAt100) {
    const Bytes samples = kit::PatternBytes(2 * kBlockBytes + 1000);
    ScriptedSource source(samples);
    TrialRun run;
    run.readAhead = GetParam();
    EXPECT_EQ(run.Go(source, static_cast<int64_t>(samples.size())).outcome, Outcome::Converted);
    const Bytes file = ReadAll(run.output);
    kit::ExpectOutputHeader(file, 2, 48000);
    EXPECT_EQ(Bytes(file.begin() + 46, file.end()), kit::WidenedTo32(samples, 2));
    EXPECT_EQ(run.progress, (std::vector<int>{49, 99, 100, 100}));
    EXPECT_EQ(run.stats.framesWritten, static_cast<int64_t>(samples.size() / 4));
}

TEST_P(BlockLoop, EndsAfterTheFirstBlockThatPassesTheLimit) {
    const Bytes samples = kit::PatternBytes(5 * kBlockBytes);
    ScriptedSource source(samples);
    TrialRun run;
    run.readAhead = GetParam();
    // 32768 frames a block: a limit of exactly one block's frames takes two blocks.
    EXPECT_EQ(run.Go(source, static_cast<int64_t>(samples.size()), 32768).outcome,
              Outcome::Converted);
    EXPECT_EQ(ReadAll(run.output).size(), 46u + 2 * 32768 * 8);
}

TEST_P(BlockLoop, AStopEndsAfterTheBlockWithAValidFile) {
    const Bytes samples = kit::PatternBytes(4 * kBlockBytes);
    ScriptedSource source(samples);
    std::atomic<int> stop = SIGTERM;
    TrialRun run;
    run.readAhead = GetParam();
    EXPECT_EQ(run.Go(source, static_cast<int64_t>(samples.size()), -1, &stop).outcome,
              Outcome::Interrupted);
    const Bytes file = ReadAll(run.output);
    EXPECT_EQ(file.size(), 46u + 32768 * 8);
    kit::ExpectConsistentSizes(file);
}

TEST_P(BlockLoop, AReadErrorKeepsTheBlocksBefore) {
    const Bytes samples = kit::PatternBytes(4 * kBlockBytes);
    struct Case {
        const char* name;
        int error;
        bool stopDuringRead;
        Outcome expected;
    };
    const Case cases[] = {
        {"an I/O error", EIO, false, Outcome::ReadFailed},
        // Without a stop, an interrupted read is an error like any other.
        {"EINTR without a stop", EINTR, false, Outcome::ReadFailed},
        {"a stop while the read blocked", EINTR, true, Outcome::Interrupted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource source(samples);
        std::atomic<int> stop = 0;
        source.failAt = 2 * kBlockBytes;
        source.error = c.error;
        if (c.stopDuringRead) source.stop = &stop;
        TrialRun run;
        run.readAhead = GetParam();
        run.readAhead = GetParam();
        const Result ended = run.Go(source, static_cast<int64_t>(samples.size()), -1, &stop);
        EXPECT_EQ(ended.outcome, c.expected);
        const Bytes file = ReadAll(run.output);
        kit::ExpectConsistentSizes(file);
        // Reading ahead, the stop can come while the block before is still being written:
        // the run then ends after that one.
        if (c.stopDuringRead && GetParam())
            EXPECT_GE(file.size(), 46u + 32768 * 8);
        else
            EXPECT_EQ(file.size(), 46u + 2 * 32768 * 8);
    }
}

// The planned size is reserved while the run goes on and given back when a stop ends it
// early, on a file system that allocates lazily (the test folder's, unless it is tmpfs).
TEST_P(BlockLoop, AReservationIsGivenBackWhenTheRunEndsEarly) {
    const Bytes samples = kit::PatternBytes(20 * kBlockBytes);
    ScriptedSource source(samples);
    TrialRun run;
    run.readAhead = GetParam();
    struct statfs where {};
    ASSERT_EQ(::statfs(run.folder.c_str(), &where), 0);
    const bool lazy = where.f_type != 0x01021994;  // not tmpfs
    std::atomic<int> stop = 0;
    int64_t allocatedDuring = 0;
    run.afterBlock = [&] {
        struct stat info {};
        if (::stat(run.output.c_str(), &info) == 0) allocatedDuring = int64_t{info.st_blocks} * 512;
        stop = SIGINT;
    };
    ASSERT_EQ(run.Go(source, static_cast<int64_t>(samples.size()), -1, &stop).outcome,
              Outcome::Interrupted);
    struct stat info {};
    ASSERT_EQ(::stat(run.output.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 46 + 32768 * 8);
    EXPECT_LE(int64_t{info.st_blocks} * 512, info.st_size + 65536) << "the rest was not given back";
    if (lazy) {
        EXPECT_GE(allocatedDuring, 20 * 32768 * 8) << "nothing was reserved";
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, BlockLoop, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ReadAhead" : "OneThread";
                         });
// The block loop is the same for RF64: its 64-bit sizes describe the blocks written after
// the end and after a failure (the file cut back to them), as RIFF's do.
TEST(BlockLoopLayouts, AnRf64OutputDescribesTheBlocksWrittenAfterTheEndAndAfterAFailure) {
    const Bytes samples = kit::PatternBytes(2 * kBlockBytes + 1000);
    struct Case {
        const char* name;
        int64_t failAt;
        Outcome expected;
        size_t inputBytes;  // the samples that made it to the output
    };
    const Case cases[] = {
        {"to the end", INT64_MAX, Outcome::Converted, samples.size()},
        {"a read error in the third block", 2 * kBlockBytes, Outcome::ReadFailed, 2 * kBlockBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource source(samples);
        source.failAt = c.failAt;
        TrialRun run;
        run.layout = &Rf64Layout();
        EXPECT_EQ(run.Go(source, static_cast<int64_t>(samples.size())).outcome, c.expected);
        const Bytes file = ReadAll(run.output);
        kit::ExpectRf64Header(file, file.size(), 2, 48000);
        EXPECT_EQ(Bytes(file.begin() + std::min(file.size(), kit::kRf64HeaderBytes), file.end()),
                  kit::WidenedTo32(Bytes(samples.begin(), samples.begin() + c.inputBytes), 2));
    }
}

// Silence of any length, read without a file.
class SilentSource : public wav::ByteSource {
public:
    explicit SilentSource(int64_t length) : length_(length) {}
    ssize_t ReadAt(int64_t offset, void* buffer, size_t count) override {
        const auto n = static_cast<size_t>(std::clamp<int64_t>(length_ - offset, 0, count));
        std::memset(buffer, 0, n);
        return static_cast<ssize_t>(n);
    }
    int64_t LengthUpTo(int64_t limit) override { return std::min(limit, length_); }

private:
    int64_t length_;
};

// Keeps no bytes: counts them, and checks every size it is told against that count.
class CountingTarget : public OutputTarget {
public:
    uint64_t appended = 0, dataBytes = 0, frames = 0;
    bool sizesAgreed = true;
    Result Append(const uint8_t*, size_t count) override {
        appended += count;
        return {};
    }
    Result SetDataBytes(uint64_t bytes, uint64_t frameCount) override {
        sizesAgreed = sizesAgreed && bytes == appended && frameCount == bytes / 16;
        dataBytes = bytes;
        frames = frameCount;
        return {};
    }
    void Restore(uint64_t, uint64_t) override {}
    Result Finish() override { return {}; }
};

// A 6 GB output, without a disk: the sizes the loop hands on, its statistics and its
// progress are 64-bit all the way, and the progress moves by at most 1 a block.
TEST(BlockLoopLayouts, ASixGigabyteRunCountsAndReportsIn64Bits) {
    constexpr int64_t kInputBytes = 2250000000;  // 375 million 24-bit stereo frames
    StreamFacts facts = Stereo16(0);
    facts.format.nbit = 24;
    facts.format.nblock = 6;
    RunPlan plan;
    ASSERT_TRUE(PlanRun(ConversionKind::FourChannels({}), facts, kInputBytes, -1, plan).Ok());
    ASSERT_EQ(plan.layout, &Rf64Layout());
    SilentSource source(kInputBytes);
    CountingTarget target;
    const WorkBuffer buffer(plan.kind.BufferBytes());
    ConversionStats stats = PlannedStats(plan, kInputBytes);
    std::vector<int> progress;
    RunHooks hooks;
    hooks.progress = [&](int percent) { progress.push_back(percent); };
    hooks.stats = &stats;
    EXPECT_EQ(RunBlocks(source, target, plan, buffer, hooks).outcome, Outcome::Converted);

    EXPECT_EQ(target.appended, 6000000000u);
    EXPECT_EQ(target.dataBytes, 6000000000u);
    EXPECT_EQ(target.frames, 375000000u);
    EXPECT_TRUE(target.sizesAgreed) << "a size disagreed with the bytes appended";
    EXPECT_EQ(stats.bytesRead, kInputBytes);
    EXPECT_EQ(stats.framesWritten, 375000000);
    EXPECT_DOUBLE_EQ(stats.SecondsWritten(), 375000000.0 / 48000);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    for (size_t i = 1; i < progress.size(); ++i) {
        ASSERT_GE(progress[i], progress[i - 1]) << "after block " << i;
        ASSERT_LE(progress[i], progress[i - 1] + 1) << "after block " << i;
    }
}

// A new file in `folder` when that lies on a file system of kind `magic` (statfs); -1
// otherwise.
int FileOnFileSystem(const std::string& folder, decltype(statfs::f_type) magic, std::string& path) {
    struct statfs where {};
    if (::statfs(folder.c_str(), &where) != 0 || where.f_type != magic) return -1;
    path = folder + "/read_ahead_XXXXXX";
    return ::mkstemp(path.data());
}

// The read-ahead thread only for a long input on ext4 or tmpfs, in either conversion: a short
// one, one that the length limit makes short, one on another file system and a pipe run
// block after block.
TEST(ReadAheadPays, OnlyForALongInputOnExt4OrTmpfs) {
    std::string tmpfsPath;
    std::string ext4Path;
    const int tmpfs = FileOnFileSystem("/dev/shm", 0x01021994, tmpfsPath);
    const int ext4 = FileOnFileSystem(".", 0xEF53, ext4Path);
    const int proc = ::open("/proc/self/status", O_RDONLY);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int64_t longInput = 2 * kReadAheadMinBytes;
    const struct {
        const char* name;
        int fd;
        int64_t sampleBytes;
        int64_t limitFrames;
        bool fourChannels;
        bool pays;
    } cases[] = {
        {"a long input on tmpfs", tmpfs, longInput, -1, false, true},
        {"just long enough", tmpfs, kReadAheadMinBytes, -1, false, true},
        {"a frame short of it", tmpfs, kReadAheadMinBytes - 4, -1, false, false},
        {"a long input limited to a second", tmpfs, longInput, 48000, false, false},
        {"four channels", tmpfs, longInput, -1, true, true},
        {"a long input on ext4", ext4, longInput, -1, false, true},
        {"a long input on another file system (proc)", proc, longInput, -1, false, false},
        {"a pipe", pipeEnds[0], longInput, -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fd < 0) {
            std::cout << "not tried, no such file system here: " << c.name << "\n";
            continue;
        }
        RunPlan plan;
        const ConversionKind kind =
            c.fourChannels ? ConversionKind::FourChannels({}) : ConversionKind::SameChannels();
        ASSERT_TRUE(PlanRun(kind, Stereo16(0), c.sampleBytes, c.limitFrames, plan).Ok());
        EXPECT_EQ(ReadAheadPays(plan, c.fd), c.pays);
    }
    for (const int fd : {tmpfs, ext4, proc, pipeEnds[0], pipeEnds[1]})
        if (fd >= 0) ::close(fd);
    for (const std::string& path : {tmpfsPath, ext4Path})
        if (!path.empty()) ::unlink(path.c_str());
}
}  // namespace
