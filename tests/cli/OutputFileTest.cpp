// The output file when things go wrong: a run killed partway, a write that fails, an output
// that already exists, and an output that is the input under another name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <random>

#include "CliCase.h"

namespace cli_test {
namespace {

const char* const kFinishedLine = "ファイル書き込み終了";

off_t SizeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// What a conversion of a stereo input writes per block of 32768 frames.
struct Layout {
    const char* name;
    std::vector<std::string> options;
    int outChannels;
};

const Layout kLayouts[] = {
    {"SameChannel", {}, 2},
    {"FourChannel", {"-4"}, 4},
};

const kit::Format kStereo24{.channels = 2, .rate = 48000, .bits = 24};
const kit::Format kStereo16{.channels = 2, .rate = 44100, .bits = 16};

// The samples the conversion in `channels` makes of a stereo WAV built from bytes.
Bytes Converted(const Bytes& wav, int bits, int channels) {
    const Bytes same = kit::WidenedTo32(DataChunk(wav), static_cast<size_t>(bits / 8));
    return channels == 4 ? kit::StereoTwice(same) : same;
}

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

size_t BlockBytes(const Layout& layout) { return 32768u * layout.outChannels * 4; }

bool IsPrefix(const Bytes& part, const Bytes& whole, size_t from) {
    return part.size() - std::min(part.size(), from) <= whole.size() &&
           std::equal(part.begin() + std::min(part.size(), from), part.end(), whole.begin());
}

// --- Killed partway -------------------------------------------------------------------------

using KilledPartway = CliCaseWithParam<Layout>;

// The header is rewritten after every block, so a kill between blocks leaves a valid WAV of
// the blocks so far. A kill can also land while a block's bytes are being written; then
// the header still describes the blocks before it, and at most one block's bytes follow.
// Whether the file's size is what its header's data size says: no block is half written.
bool HeaderDescribesTheWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Bytes head(46);
    struct stat info {};
    const bool whole = ::pread(fd, head.data(), head.size(), 0) == 46 &&
                       ::fstat(fd, &info) == 0 &&
                       info.st_size == static_cast<off_t>(46 + Le32(head, 42));
    ::close(fd);
    return whole;
}

// Stops the child (SIGSTOP) until it is stopped between blocks; up to `tries` times. A stop
// lands when a call returns, so one that lands within a block lands where a block's bytes
// are written and the header update comes next: the child is let go on for a moment, much
// shorter than its time between blocks, and stopped again. A stopped process runs nothing
// more, so the file stays as seen until the kill. Returns false when the child ended
// meanwhile (its status in `status`).
bool StopBetweenBlocks(pid_t pid, const std::string& path, int tries, std::mt19937& rng,
                       int& status) {
    for (int i = 0; i < tries; ++i) {
        ::kill(pid, SIGSTOP);
        if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return false;
        if (HeaderDescribesTheWholeFile(path) || i + 1 == tries) return true;
        ::kill(pid, SIGCONT);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 50)(rng));
    }
    return true;
}

TEST_P(KilledPartway, LeavesAValidWavOfTheBlocksSoFar) {
    const Layout& layout = GetParam();
    const Bytes peer =
        Converted(WriteInput(kit::NoiseWav(kStereo24, 60 * 48000)), 24, layout.outChannels);
    const size_t block = BlockBytes(layout);
    const off_t finalSize = static_cast<off_t>(46 + peer.size());
    // The kills must land between blocks too. On a disk that other tests load with gigabytes,
    // a write can wait in the kernel's writeback long enough to take every kill; a tmpfs
    // never makes a write wait for the device.
    std::optional<TempDir> memory;
    if (::access("/dev/shm", W_OK) == 0) memory.emplace("/dev/shm");
    const std::string target = memory ? memory->File("out.wav") : output;

    std::mt19937 rng(1234);
    int caughtBetweenBlocks = 0, caughtInBlock = 0, attempts = 0;
    for (; attempts < 40 && caughtBetweenBlocks < 3; ++attempts) {
        ::unlink(target.c_str());
        std::vector<std::string> args = layout.options;
        args.insert(args.end(), {"-q", "-o", target, input});
        const pid_t pid = SpawnCli(args);
        ASSERT_GT(pid, 0);
        // Wait for the first block, then let a few more go by.
        bool exited = false;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (SizeOf(target) < static_cast<off_t>(46 + block)) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                FAIL() << "no block written in 30 s";
            }
        }
        if (!exited) {
            ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
            // Every other attempt kills at a moment between blocks, found by stopping the
            // child: waiting for such a moment and then killing fails on a loaded machine,
            // where a block's write can take nearly all of a run's time (and all 40 kills).
            if (attempts % 2 == 1) exited = !StopBetweenBlocks(pid, target, 400, rng, status);
            if (!exited) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
        }
        if (!WIFSIGNALED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            continue;  // done before the kill
        }
        const Bytes file = ReadFile(target);
        if (static_cast<off_t>(file.size()) == finalSize && Le32(file, 42) == peer.size())
            continue;  // killed after the last header update
        ASSERT_GE(file.size(), 46u);
        const uint32_t dataSize = Le32(file, 42);
        const uint32_t riffSize = Le32(file, 4);
        // Both sizes are written at once: they never disagree.
        ASSERT_EQ(riffSize, dataSize + 38) << "the two sizes disagree";
        EXPECT_EQ(dataSize % block, 0u) << "the header describes a partial block";
        ASSERT_GE(file.size(), 46 + dataSize) << "the header describes more than the file holds";
        const size_t beyond = file.size() - 46 - dataSize;
        if (beyond == 0) {
            ++caughtBetweenBlocks;
            ExpectConsistentSizes(file);
            ExpectOutputHeader(file, layout.outChannels, 48000);
        } else {
            ++caughtInBlock;
            EXPECT_LE(beyond, block) << "more than the block being written follows the data";
        }
        EXPECT_TRUE(IsPrefix(file, peer, 46)) << "the samples written so far differ";
        if (HasFailure()) break;
    }
    EXPECT_GE(caughtBetweenBlocks, 1) << "never caught between blocks in " << attempts
                                      << " attempts (" << caughtInBlock << " within a block)";
}

INSTANTIATE_TEST_SUITE_P(Layouts, KilledPartway, ::testing::ValuesIn(kLayouts), kit::ParamName);

// --- A file-size limit known at the start ---------------------------------------------------

// The planned output does not fit under the file-size limit: refused before the first byte,
// with both sizes, and -n says the same. (A write that fails part way is in the fault tests.)
using WriteFailure = CliCaseWithParam<Layout>;

TEST_P(WriteFailure, AFileSizeLimitKnownAtTheStartRefusesBeforeTheFirstByte) {
    const Layout& layout = GetParam();
    WriteInput(kit::NoiseWav(kStereo24, 10 * 48000));
    constexpr rlim_t kLimit = 1 << 20;
    const size_t planned = 46 + size_t{480000} * 4 * static_cast<size_t>(layout.outChannels);
    auto reason = [&](const std::string& name) {
        return "s32conv-cli: " + name + ": would be " + std::to_string(planned) +
               " bytes, more than the " + std::to_string(kLimit) +
               " bytes that the file-size limit allows; nothing was written";
    };

    RunOptions options;
    options.fileSizeLimit = kLimit;
    options.ignoreSigxfsz = true;
    // -n judges the default name.
    std::vector<std::string> inspect = layout.options;
    inspect.insert(inspect.end(), {"-n", input});
    const RunResult judged = RunCli(inspect, options);
    EXPECT_EQ(judged.exitCode, 1) << judged.err;
    EXPECT_TRUE(HasLine(judged.err, reason(dir.File(layout.outChannels == 4 ? "in_32bit_4ch.wav"
                                                                            : "in_32bit.wav"))))
        << judged.err;

    options.log = true;
    const RunResult r = Convert(layout.options, options);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(HasLine(r.err, reason(output))) << r.err;
    EXPECT_FALSE(HasLine(r.out, kFinishedLine));
    const auto lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "出力ファイルのオープンに失敗しました。エラー");
    EXPECT_EQ(kit::DirectoryEntries(dir.Path()), std::vector<std::string>{"in.wav"})
        << "something was written";
}

INSTANTIATE_TEST_SUITE_P(Layouts, WriteFailure, ::testing::ValuesIn(kLayouts), kit::ParamName);

// --- A folder that cannot be written --------------------------------------------------------

using UnwritableFolder = CliCaseWithParam<Layout>;

TEST_P(UnwritableFolder, FailsWithoutAnOutput) {
    const Layout& layout = GetParam();
    WriteInput(kit::NoiseWav(kStereo16, 44100));
    const std::string folder = dir.File("locked");
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    const std::string output = folder + "/out.wav";

    RunOptions options;
    options.unprivileged = true;
    options.log = true;
    std::vector<std::string> args = layout.options;
    args.insert(args.end(), {"-o", output, input});
    const RunResult r = RunCli(args, options);

    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out, "出力ファイルのオープンに失敗しました。エラー")) << r.out;
    EXPECT_FALSE(HasLine(r.out, kFinishedLine));
    EXPECT_FALSE(Exists(output));
}

INSTANTIATE_TEST_SUITE_P(Layouts, UnwritableFolder, ::testing::ValuesIn(kLayouts), kit::ParamName);

// --- An output that exists ------------------------------------------------------------------

struct ExistingCase {
    const char* name;
    std::vector<std::string> options;
    bool defaultName;  // no -o: the name derived from the input
};

void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.name; }

class ExistingOutput : public ::testing::TestWithParam<ExistingCase> {
protected:
    void SetUp() override {
        wav = kit::NoiseWav(kStereo16, 44100);
        WriteFile(input, wav);
        // Bigger than the conversion, so that a file written over and not truncated shows.
        Bytes keep(2 << 20, 0x5A);
        const std::string text = "keep me";
        std::copy(text.begin(), text.end(), keep.begin());
        WriteFile(output(), keep);
        kept = ReadFile(output());
    }
    std::string output() const {
        if (!GetParam().defaultName) return dir.File("out.wav");
        return dir.File(GetParam().options.empty() ? "in_32bit.wav" : "in_32bit_4ch.wav");
    }
    std::vector<std::string> Args(bool yes) const {
        std::vector<std::string> args = GetParam().options;
        if (yes) args.push_back("-y");
        if (!GetParam().defaultName) args.insert(args.end(), {"-o", output()});
        args.push_back(input);
        return args;
    }

    TempDir dir;
    std::string input = dir.File("in.wav");
    Bytes wav, kept;
};

TEST_P(ExistingOutput, IsLeftAloneWithoutYes) {
    const RunResult r = RunCli(Args(false), {.log = true});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(output() + ": exists and was not touched"), std::string::npos) << r.err;
    EXPECT_FALSE(HasLine(r.out, kFinishedLine));
    EXPECT_TRUE(ReadFile(output()) == kept) << "the existing output changed";
}

TEST_P(ExistingOutput, IsReplacedWithYes) {
    const RunResult r = RunCli(Args(true));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const Bytes file = ReadFile(output());
    const int channels = GetParam().options.empty() ? 2 : 4;
    ExpectOutputHeader(file, channels, 44100);
    EXPECT_EQ(Mismatch(Bytes(file.begin() + 46, file.end()), Converted(wav, 16, channels)), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ExistingOutput,
                         ::testing::Values(ExistingCase{"Named", {}, false},
                                           ExistingCase{"DefaultName", {}, true},
                                           ExistingCase{"FourChannelNamed", {"-4"}, false},
                                           ExistingCase{"FourChannelDefaultName", {"-4"}, true}),
                         kit::ParamName);

// --- The input as the output -------------------------------------------------------------

enum class Alias { Same, DotDot, HardLink, SymLink, HardLinkAsDefaultName };

struct AliasCase {
    const char* name;
    Alias alias;
    std::vector<std::string> options;
};

void PrintTo(const AliasCase& c, std::ostream* os) { *os << c.name; }

using InputAsOutput = CliCaseWithParam<AliasCase>;

TEST_P(InputAsOutput, IsRefusedAndTheInputKept) {
    const AliasCase& c = GetParam();
    const Bytes original = WriteInput(kit::NoiseWav(kStereo24, 48000));
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0777), 0);

    std::optional<std::string> alias;  // the output named by -o
    switch (c.alias) {
    case Alias::Same:
        alias = input;
        break;
    case Alias::DotDot:
        alias = dir.File("sub/../in.wav");
        break;
    case Alias::HardLink:
        alias = dir.File("sub/link.wav");
        ASSERT_EQ(::link(input.c_str(), alias->c_str()), 0);
        break;
    case Alias::SymLink:
        alias = dir.File("sub/symlink.wav");
        ASSERT_EQ(::symlink(input.c_str(), alias->c_str()), 0);
        break;
    case Alias::HardLinkAsDefaultName:
        ASSERT_EQ(::link(input.c_str(),
                         dir.File(c.options.empty() ? "in_32bit.wav" : "in_32bit_4ch.wav").c_str()),
                  0);
        break;
    }
    std::vector<std::string> args = c.options;
    args.push_back("-y");  // a yes to deleting must not reach the input either
    if (alias) args.insert(args.end(), {"-o", *alias});
    args.push_back(input);
    const RunResult r = RunCli(args, {.log = true});

    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_FALSE(HasLine(r.out, kFinishedLine));
    EXPECT_TRUE(HasLine(r.out, "出力ファイルが入力ファイルと同じです。エラー")) << r.out;
    EXPECT_TRUE(ReadFile(input) == original) << "the input changed";
    if (alias) {
        EXPECT_TRUE(Exists(*alias)) << "the alias was deleted";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Aliases, InputAsOutput,
    ::testing::Values(
        AliasCase{"Same", Alias::Same, {}}, AliasCase{"DotDot", Alias::DotDot, {}},
        AliasCase{"HardLink", Alias::HardLink, {}}, AliasCase{"SymLink", Alias::SymLink, {}},
        AliasCase{"HardLinkAsDefaultName", Alias::HardLinkAsDefaultName, {}},
        AliasCase{"FourChannelDotDot", Alias::DotDot, {"-4"}},
        AliasCase{"FourChannelHardLink", Alias::HardLink, {"-4"}},
        AliasCase{"FourChannelHardLinkAsDefaultName", Alias::HardLinkAsDefaultName, {"-4"}}),
    kit::ParamName);

}  // namespace
}  // namespace cli_test
