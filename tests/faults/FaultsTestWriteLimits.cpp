// Writing stops: a disk that is already full, a disk that fills up during the run, and a
// file-size limit (ulimit -f) with SIGXFSZ left at its default that comes part way. Each is
// a write error with exit 1: either no file at all at the output name (the header did not
// fit), or a valid WAV of the whole blocks that fit. Never a header-less file, never a death
// by signal. A file-size limit known at the start, and the largest file of FAT, refuse an
// output planned past them before its first byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "FaultsHarness.h"
#include "LoopVolume.h"
#include "SparseFile.h"
#include "TestKit.h"

namespace faults {
namespace {

constexpr size_t kInputBlocks = 8;
constexpr size_t kPage = 4096;

enum class Limit {
    FullDisk,              // a tmpfs filled to its last byte before the run
    SmallDisk,             // a tmpfs of `bytes`, empty
    FileSizeLimit,         // RLIMIT_FSIZE of `bytes` from the start: refused before the first byte
    FileSizeLimitPartWay,  // RLIMIT_FSIZE of `bytes` from the moment the output is named
};

// The preloaded shim that lowers the file-size limit as the output takes its name.
std::vector<std::string> LimitAtNaming(size_t bytes) {
    return {std::string("LD_PRELOAD=") + STOPBEFORERENAME_PATH,
            "S32CONV_FSIZE_AT_NAMING=" + std::to_string(bytes), AsanOptions()};
}

// The reason of an output refused for a limit known at the start.
std::string PastTheLimit(uint64_t planned, uint64_t limit, const char* what) {
    return "would be " + std::to_string(planned) + " bytes, more than the " +
           std::to_string(limit) + " bytes " + what + "; nothing was written";
}

struct WriteLimitCase {
    const char* name;
    const Layout* layout;
    Limit limit;
    size_t bytes;
    const char* reason;  // after "OUTPUT: "; none: the refusal for the limit
    bool fileExpected;   // false: the header did not fit, no file may be at the name
};

constexpr const char* kWriteFailedLine = "出力ファイルの書き込みに失敗しました。エラー";
constexpr const char* kNotOpenedLine = "出力ファイルのオープンに失敗しました。エラー";

void PrintTo(const WriteLimitCase& c, std::ostream* os) { *os << c.name; }

const char* const kNoSpace = "write error: No space left on device";
const char* const kTooLarge = "write error: File too large";

const WriteLimitCase kCases[] = {
    {"FullDiskAtTheHeader", &kLayouts[0], Limit::FullDisk, 64 * 1024, kNoSpace, false},
    {"FourChannelFullDiskAtTheHeader", &kLayouts[1], Limit::FullDisk, 64 * 1024, kNoSpace, false},
    {"DiskFullAfterAFewBlocks", &kLayouts[0], Limit::SmallDisk, 1 << 20, kNoSpace, true},
    {"FourChannelDiskFullAfterABlock", &kLayouts[1], Limit::SmallDisk, 1 << 20, kNoSpace, true},
    {"FileSizeLimit", &kLayouts[0], Limit::FileSizeLimitPartWay, 1 << 20, kTooLarge, true},
    {"FourChannelFileSizeLimit", &kLayouts[1], Limit::FileSizeLimitPartWay, 1 << 20, kTooLarge,
     true},
    {"FileSizeLimitKnownAtTheStart", &kLayouts[0], Limit::FileSizeLimit, 1 << 20, nullptr, false},
    {"FourChannelFileSizeLimitKnownAtTheStart", &kLayouts[1], Limit::FileSizeLimit, 1 << 20,
     nullptr, false},
    {"FileSizeLimitWithinTheHeader", &kLayouts[0], Limit::FileSizeLimit, 40, nullptr, false},
};

// The whole blocks of output that fit where writing stops.
size_t BlocksThatFit(const WriteLimitCase& c) {
    const size_t block = OutputBlockBytes(*c.layout);
    if (c.limit == Limit::FileSizeLimitPartWay) return (c.bytes - kHeaderBytes) / block;
    // tmpfs counts whole pages: the header's page, then a block's pages each.
    return (c.bytes / kPage - 1) / (block / kPage);
}

class WriteLimit : public ::testing::TestWithParam<WriteLimitCase> {
protected:
    void SetUp() override {
        if (GetParam().limit == Limit::FileSizeLimit ||
            GetParam().limit == Limit::FileSizeLimitPartWay) {
            folder = dir.Path();
            return;
        }
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
        folder = dir.File("disk");
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        const std::string options = "size=" + std::to_string(GetParam().bytes) + ",mode=0777";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted = true;
        if (GetParam().limit == Limit::FullDisk) FillUp(folder + "/filler");
    }

    void TearDown() override {
        if (mounted && ::umount2(folder.c_str(), 0) != 0) ::umount2(folder.c_str(), MNT_DETACH);
    }

    // Writes until not one more byte fits.
    static void FillUp(const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const Bytes chunk(kPage, 0x77);
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        while (::write(fd, chunk.data(), 1) == 1) {
        }
        EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
        ::close(fd);
        struct statvfs disk {};
        ASSERT_EQ(::statvfs(path.c_str(), &disk), 0);
        ASSERT_EQ(disk.f_bavail, 0u) << "the tmpfs is not full";
    }

    TempDir dir;
    std::string folder;
    bool mounted = false;
};

TEST_P(WriteLimit, IsAWriteErrorThatLeavesAValidWavOrNothing) {
    const WriteLimitCase& c = GetParam();
    struct sigaction inherited {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &inherited), 0);
    ASSERT_EQ(inherited.sa_handler, SIG_DFL) << "the child would not start with SIGXFSZ's default";

    const std::string input = dir.File("in.wav");
    const std::string output = folder + "/out.wav";
    cli_test::WriteFile(input, kit::PlainWav({.channels = 2, .rate = 48000, .bits = 24},
                                             kit::RandomBytes(kInputBlocks * kInputBlockBytes, 4)));
    std::vector<std::string> args = c.layout->options;
    args.insert(args.end(), {"-o", output, input});
    cli_test::RunOptions options;
    if (c.limit == Limit::FileSizeLimit) options.fileSizeLimit = c.bytes;
    if (c.limit == Limit::FileSizeLimitPartWay) options.environment = LimitAtNaming(c.bytes);
    options.log = true;
    const RunResult r = cli_test::RunCli(args, options);

    EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(cli_test::HasLine(r.out, c.reason ? kWriteFailedLine : kNotOpenedLine)) << r.out;
    EXPECT_FALSE(cli_test::HasLine(r.out, "ファイル書き込み終了"));
    const std::string reason =
        c.reason ? c.reason
                 : PastTheLimit(kHeaderBytes + kInputBlocks * OutputBlockBytes(*c.layout), c.bytes,
                                "that the file-size limit allows");
    EXPECT_TRUE(SaysAbout(r, output, reason)) << r.err;
    EXPECT_TRUE(TemporaryNames(folder).empty()) << "a temporary file was left behind";

    if (!c.fileExpected) {
        EXPECT_FALSE(cli_test::Exists(output)) << "a file without a valid header is at the name";
        return;
    }
    const Bytes file = cli_test::ReadFile(output);
    kit::ExpectConsistentSizes(file);
    kit::ExpectOutputHeader(file, c.layout->outChannels, 48000);
    EXPECT_EQ(file.size() - kHeaderBytes, BlocksThatFit(c) * OutputBlockBytes(*c.layout))
        << "not the whole blocks that fit";
    const Bytes peer = cli_test::SoxS32(
        input, c.layout->outChannels == 4 ? std::vector<std::string>{"remix", "1", "2", "1", "2"}
                                          : std::vector<std::string>{});
    const Bytes samples(file.begin() + std::min(file.size(), kHeaderBytes), file.end());
    EXPECT_EQ(
        cli_test::Mismatch(
            samples, Bytes(peer.begin(), peer.begin() + std::min(peer.size(), samples.size()))),
        "");
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteLimit, ::testing::ValuesIn(kCases), kit::ParamName);

// --- Past 4 GiB ----------------------------------------------------------------------------

// An output planned past what RIFF describes is RF64 from its first byte; when the file
// system refuses a write with EFBIG (FAT32 ends files at 4 GiB - 1), that is the write
// error of any output, and the whole blocks that fit are what the 64-bit sizes describe.
// RLIMIT_FSIZE, lowered to 4 MiB once the output has its name, makes the same refusal, of
// sparse inputs that cost no disk. The largest output that RIFF holds is planned as RIFF
// and keeps the 46-byte header.
struct PastRiffCase {
    const char* name;
    int bits;
    bool fourChannel;
    uint32_t dataBytes;
    bool rf64;
};

void PrintTo(const PastRiffCase& c, std::ostream* os) { *os << c.name; }

const PastRiffCase kPastRiffCases[] = {
    {"FourChannelsOf1_7GB", 24, true, 1700000004, true},
    {"TheLargestRiffOutput", 16, false, 2147483628, false},
    {"OneFrameMore", 16, false, 2147483632, true},
};

class WriteLimitPastRiff : public ::testing::TestWithParam<PastRiffCase> {};

TEST_P(WriteLimitPastRiff, IsAWriteErrorThatLeavesTheBlocksThatFit) {
    const PastRiffCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    const Bytes head = kit::PlainWavHeader(
        {.channels = 2, .rate = 48000, .bits = static_cast<uint16_t>(c.bits)}, c.dataBytes);
    const Bytes samples =
        kit::RandomBytes(size_t{20} * 32768 * 2 * static_cast<size_t>(c.bits) / 8, 9);
    ASSERT_TRUE(WriteSparseFile(input, 44 + int64_t{c.dataBytes}, {{0, head}, {44, samples}}));
    std::vector<std::string> args = {"-o", output, input};
    if (c.fourChannel) args.insert(args.begin(), "-4");
    cli_test::RunOptions options;
    constexpr size_t kLimit = 4 << 20;
    options.environment = LimitAtNaming(kLimit);
    options.log = true;
    const RunResult r = cli_test::RunCli(args, options);

    EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(cli_test::HasLine(r.out, "出力ファイルの書き込みに失敗しました。エラー")) << r.out;
    EXPECT_TRUE(SaysAbout(r, output, "write error: File too large")) << r.err;
    EXPECT_TRUE(TemporaryNames(dir.Path()).empty()) << "a temporary file was left behind";

    const Bytes file = cli_test::ReadFile(output);
    const int channels = c.fourChannel ? 4 : 2;
    const size_t headerBytes = c.rf64 ? kit::kRf64HeaderBytes : kHeaderBytes;
    const size_t block = 32768u * 4 * static_cast<size_t>(channels);
    if (c.rf64)
        kit::ExpectRf64Header(file, file.size(), channels, 48000);
    else
        kit::ExpectOutputHeader(file, channels, 48000);
    ASSERT_EQ(file.size(), headerBytes + (kLimit - headerBytes) / block * block)
        << "not the whole blocks that fit";
    // Each input frame widened; with -4, channels 3 and 4 repeat 1 and 2.
    const Bytes widened = kit::WidenedTo32(samples, static_cast<size_t>(c.bits / 8));
    Bytes expected;
    for (size_t at = 0; at < widened.size(); at += 8)
        for (int copy = 0; copy < (c.fourChannel ? 2 : 1); ++copy)
            expected.insert(expected.end(), widened.begin() + static_cast<long>(at),
                            widened.begin() + static_cast<long>(at) + 8);
    expected.resize(file.size() - headerBytes);
    EXPECT_EQ(cli_test::Mismatch(Bytes(file.begin() + static_cast<long>(headerBytes), file.end()),
                                 expected),
              "");
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteLimitPastRiff, ::testing::ValuesIn(kPastRiffCases),
                         kit::ParamName);

// --- Limits known at the start --------------------------------------------------------------

// A four-channel output of a 1.7 GB input, planned past 4 GiB, under a 4 GiB - 1 limit: the
// file-size limit, or a FAT volume's largest file. Refused before the first byte, with both
// sizes, and -n says the same; nothing is written.
struct KnownLimitCase {
    const char* name;
    bool onFat;  // else RLIMIT_FSIZE
    const char* what;
};

void PrintTo(const KnownLimitCase& c, std::ostream* os) { *os << c.name; }

const KnownLimitCase kKnownLimits[] = {
    {"FileSizeLimit", false, "that the file-size limit allows"},
    {"FatVolume", true, "that a file on its file system can hold"},
};

class KnownLimit : public ::testing::TestWithParam<KnownLimitCase> {};

TEST_P(KnownLimit, RefusesAnOutputPlannedPastItBeforeTheFirstByte) {
    const KnownLimitCase& c = GetParam();
    std::unique_ptr<LoopVolume> fat;
    TempDir dir;
    std::string folder = dir.File("out");
    if (c.onFat) {
        fat = std::make_unique<LoopVolume>(
            VolumeKind{"mkfs.fat", {}, "dosfstools", nullptr, "vfat", ""}, "64M");
        if (!fat->Ready()) GTEST_SKIP() << "no FAT volume: " << fat->Why();
        folder = fat->Folder();
    } else {
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    }
    constexpr uint32_t kDataBytes = 1700000004;  // 283333334 frames
    const std::string input = dir.File("in.wav");
    const Bytes head = kit::PlainWav({.channels = 2, .rate = 48000, .bits = 24}, {});
    Bytes header = head;
    kit::PutLe32(header, 4, 36 + kDataBytes);
    kit::PutLe32(header, 40, kDataBytes);
    ASSERT_TRUE(WriteSparseFile(input, 44 + int64_t{kDataBytes}, {{0, header}}));
    // RF64's header and four channels of 32-bit samples.
    const uint64_t planned = kit::kRf64HeaderBytes + uint64_t{kDataBytes} / 6 * 16;
    const std::string reason = PastTheLimit(planned, 4294967295u, c.what);

    cli_test::RunOptions options;
    if (!c.onFat) options.fileSizeLimit = 4294967295u;
    // -n judges the default name beside the input; the conversion writes into `folder`.
    for (const bool inspect : {true, false}) {
        if (inspect && c.onFat) continue;  // the input cannot be put on the volume
        SCOPED_TRACE(inspect ? "-n" : "converting");
        const std::vector<std::string> args =
            inspect ? std::vector<std::string>{"-4", "-n", input}
                    : std::vector<std::string>{"-4", "-q", "-d", folder, input};
        const RunResult r = cli_test::RunCli(args, options);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_TRUE(SaysAbout(r, (inspect ? dir.Path() : folder) + "/in_32bit_4ch.wav", reason))
            << r.err;
        std::vector<std::string> left = Names(folder);
        std::erase(left, "lost+found");
        EXPECT_TRUE(left.empty()) << "written: " << ::testing::PrintToString(left);
        EXPECT_EQ(Names(dir.Path()).size(), c.onFat ? 1u : 2u) << "written beside the input";
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, KnownLimit, ::testing::ValuesIn(kKnownLimits), kit::ParamName);

}  // namespace
}  // namespace faults
