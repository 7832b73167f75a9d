// --keep-tags: the input's tag chunks follow the output's samples, whole and in their
// order, counted by the RIFF size; the peers read the tags back and still read the
// samples. Without the option the output is what it always was. A chunk past 16 MiB is
// left out with a warning; the file-size limit is judged with the tags; a stream keeps the
// tags before its samples; a killed run is a valid file without them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <future>
#include <thread>

#include "CliHarness.h"
#include "SparseFile.h"

namespace cli_test {
namespace {

using kit::ByteWriter;

struct Chunk {
    std::string id;
    Bytes whole;  // id, size, payload and pad byte
};

// The chunks of a RIFF file after "WAVE", walked by their sizes.
std::vector<Chunk> ChunksOf(const Bytes& file) {
    std::vector<Chunk> chunks;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = Le32(file, at + 4);
        const size_t end = std::min(file.size(), at + 8 + size + (size & 1));
        chunks.push_back(
            {std::string(file.begin() + static_cast<long>(at),
                         file.begin() + static_cast<long>(at) + 4),
             Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end))});
        at = end;
    }
    return chunks;
}

std::string Ids(const std::vector<Chunk>& chunks) {
    std::string ids;
    for (const Chunk& c : chunks) ids += "[" + c.id + "]";
    return ids;
}

bool HaveTool(const std::string& name) {
    return cli_test::Run({"/bin/sh", "-c", "command -v \"$0\" >/dev/null", name}).exitCode == 0;
}

std::map<std::string, std::string> FfprobeTags(const std::string& path) {
    const RunResult r = cli_test::Run({Ffprobe(), "-v", "error", "-show_entries", "format_tags",
                                       "-of", "default=noprint_wrappers=1", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> tags;
    for (const std::string& line : Lines(r.out)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) tags.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return tags;
}

// The samples of `output` read by sox, ffmpeg and aplay: all three see the data chunk's
// frames and nothing of the tags.
void ExpectPeersReadTheSamples(const std::string& output, int channels) {
    const Bytes file = ReadFile(output);
    const Bytes data = kit::DataChunk(file);
    EXPECT_EQ(Le32(file, 4), file.size() - 8) << "the RIFF size does not count the tags";
    EXPECT_EQ(SoxiField(output, 's'), std::to_string(data.size() / (4 * channels)));
    EXPECT_EQ(Mismatch(FfmpegS32(output), data), "");
    if (!HaveTool("aplay")) return;  // scripts/setup.sh installs alsa-utils
    const RunResult aplay = cli_test::Run({"/bin/sh", "-c", "aplay -D null \"$0\" 2>&1", output});
    EXPECT_EQ(aplay.exitCode, 0) << aplay.out;
    const std::string layout = channels == 2 ? "Stereo" : "Channels " + std::to_string(channels);
    EXPECT_NE(aplay.out.find("Signed 32 bit Little Endian, Rate 48000 Hz, " + layout),
              std::string::npos)
        << aplay.out;
}

TEST(KeepTags, FfmpegsTitleArtistAndCommentAreReadBackInBothConversions) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const RunResult made = cli_test::Run(
        {Ffmpeg(), "-nostdin", "-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=1.5:r=48000", "-ac",
         "2", "-c:a", "pcm_s24le", "-metadata", "title=The Title", "-metadata", "artist=An Artist",
         "-metadata", "comment=A comment", input});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int channels;
    };
    const Case cases[] = {
        {"same channels", {}, 2},
        {"four channels", {"-4"}, 4},
        {"four channels, the first second", {"-4", "-t", "1"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = dir.File("out.wav");
        const std::string plain = dir.File("plain.wav");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-q", "-y", "--keep-tags", "-o", output, input});
        const RunResult r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::map<std::string, std::string> tags = FfprobeTags(output);
        EXPECT_EQ(tags.count("TAG:title") ? tags.at("TAG:title") : "", "The Title");
        EXPECT_EQ(tags.count("TAG:artist") ? tags.at("TAG:artist") : "", "An Artist");
        EXPECT_EQ(tags.count("TAG:comment") ? tags.at("TAG:comment") : "", "A comment");
        const Bytes file = ReadFile(output);
        EXPECT_EQ(Ids(ChunksOf(file)), "[fmt ][data][LIST]");
        ExpectPeersReadTheSamples(output, c.channels);

        // Without the option: the same samples after the 46-byte header, nothing after.
        args = c.options;
        args.insert(args.end(), {"-q", "-y", "-o", plain, input});
        ASSERT_EQ(RunCli(args).exitCode, 0);
        const Bytes withoutTags = ReadFile(plain);
        kit::ExpectConsistentSizes(withoutTags);
        EXPECT_EQ(Mismatch(kit::DataChunk(withoutTags), kit::DataChunk(file)), "");
        EXPECT_TRUE(FfprobeTags(plain).count("TAG:title") == 0);
        ASSERT_EQ(::unlink(output.c_str()), 0);
        ASSERT_EQ(::unlink(plain.c_str()), 0);
    }
}

TEST(KeepTags, ABextThatLibsndfileWroteIsCopiedByteForByte) {
    if (!HaveTool("sndfile-metadata-set")) GTEST_SKIP() << "sndfile-metadata-set is missing";
    TempDir dir;
    const std::string noise = dir.File("noise.wav");
    const std::string input = dir.File("in.wav");
    MakeNoise({.bits = 16, .seconds = 1}, noise);
    const RunResult set =
        cli_test::Run({"/bin/sh", "-c",
                       "sndfile-metadata-set --bext-description 'Take 1, hall' "
                       "--bext-originator 'Field recorder' --bext-orig-date 2026-12-25 "
                       "--bext-coding-hist 'A=PCM,F=48000,W=16,M=stereo' \"$0\" \"$1\"",
                       noise, input});
    ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
    std::vector<Chunk> tagChunks;
    for (const Chunk& c : ChunksOf(ReadFile(input)))
        if (c.id == "bext" || c.id == "LIST") tagChunks.push_back(c);
    ASSERT_FALSE(tagChunks.empty());
    ASSERT_EQ(tagChunks.front().id, "bext") << "libsndfile wrote no bext chunk";

    // Both conversions, into a file and into a pipe.
    for (const bool toStdout : {false, true}) {
        SCOPED_TRACE(toStdout ? "standard output" : "a file");
        const std::string output = dir.File("out.wav");
        std::vector<std::string> args = {
            "-q", "-y", "-4", "--keep-tags", "-o", toStdout ? "-" : output, input};
        RunOptions options;
        if (toStdout) options.stdoutFile = output;
        const RunResult r = RunCli(args, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<Chunk> chunks = ChunksOf(ReadFile(output));
        ASSERT_EQ(chunks.size(), 2 + tagChunks.size()) << Ids(chunks);
        for (size_t i = 0; i < tagChunks.size(); ++i) {
            EXPECT_EQ(chunks[2 + i].id, tagChunks[i].id);
            EXPECT_EQ(kit::Hex(chunks[2 + i].whole), kit::Hex(tagChunks[i].whole));
        }
        ExpectPeersReadTheSamples(output, 4);
        ASSERT_EQ(::unlink(output.c_str()), 0);
    }
}

// 24-bit stereo whose data chunk of `dataBytes` stands between `before` and `after`.
Bytes Wav24(const Bytes& before, uint32_t dataBytes, const Bytes& after) {
    ByteWriter w;
    w.Id("RIFF").U32(0).Id("WAVE").Chunk("fmt ", kit::FmtPayload({.rate = 48000, .bits = 24}));
    w.Raw(before).Id("data").U32(dataBytes).Raw(kit::PatternBytes(dataBytes)).Raw(after);
    return w.bytes;
}

Bytes ListChunk(const std::string& title) {
    const Bytes inam = ByteWriter{}
                           .Id("INAM")
                           .U32(static_cast<uint32_t>(title.size() + 1))
                           .Text(title)
                           .Zeros(1 + (title.size() + 1) % 2)
                           .bytes;
    return ByteWriter{}.Chunk("LIST", ByteWriter{}.Id("INFO").Raw(inam).bytes).bytes;
}

TEST(KeepTags, AChunkPast16MiBIsLeftOutWithAWarning) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const Bytes list = ListChunk("kept");
    const Bytes head = Wav24({}, 6000, {});
    constexpr uint32_t kBig = (16u << 20) + 2;
    // The big bext payload is a hole in a sparse file.
    const Bytes bextHead = ByteWriter{}.Id("bext").U32(kBig).bytes;
    const int64_t listAt = static_cast<int64_t>(head.size() + 8 + kBig);
    ASSERT_TRUE(WriteSparseFile(
        input, listAt + static_cast<int64_t>(list.size()),
        {{0, head}, {static_cast<int64_t>(head.size()), bextHead}, {listAt, list}}));
    const std::string output = dir.File("out.wav");
    const RunResult r = RunCli({"--keep-tags", "-o", output, input});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "s32conv-cli: " + input + ": warning: the bext chunk of " +
                         std::to_string(kBig) + " bytes is larger than 16 MiB: it is left out\n");
    const std::vector<Chunk> chunks = ChunksOf(ReadFile(output));
    ASSERT_EQ(Ids(chunks), "[fmt ][data][LIST]");
    EXPECT_EQ(kit::Hex(chunks[2].whole), kit::Hex(list));
}

// The file-size limit (ulimit -f) is judged on the whole file: the tags before the samples
// and after them (an odd one with its pad byte) count as its samples do. One byte under it,
// the run is refused before the first byte, -n says so too and an existing output that -y
// would replace stays as it was; at it, the file converts to exactly that size; without the
// option the samples alone are planned.
TEST(KeepTags, TheFileSizeLimitIsJudgedWithTheTags) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    const Bytes list = ListChunk("before");
    const Bytes ixml = ByteWriter{}.Chunk("iXML", Bytes(999, 'x')).bytes;
    ASSERT_EQ(ixml.size(), 8u + 999 + 1);
    constexpr uint32_t kDataBytes = 6 * 48000;  // a second of 24-bit stereo
    WriteFile(input, Wav24(list, kDataBytes, ixml));
    const uint64_t planned = 46 + uint64_t{kDataBytes} / 6 * 8 + list.size() + ixml.size();
    const Bytes existing = kit::PatternBytes(100);
    auto refusal = [&](const std::string& name) {
        return "s32conv-cli: " + name + ": would be " + std::to_string(planned) +
               " bytes, more than the " + std::to_string(planned - 1) +
               " bytes that the file-size limit allows; nothing was written";
    };
    struct Case {
        const char* name;
        rlim_t limit;
        bool keepTags;
        bool existing;  // out.wav is there, and -y agrees to replace it
        bool converts;
    };
    const Case cases[] = {
        {"one byte under the whole file", planned - 1, true, false, false},
        {"one byte under, replacing a file", planned - 1, true, true, false},
        {"at the whole file", planned, true, false, true},
        {"one byte under, no tags kept", planned - 1, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.existing) WriteFile(output, existing);
        RunOptions options;
        options.fileSizeLimit = c.limit;
        std::vector<std::string> args = {"-q"};
        if (c.keepTags) args.push_back("--keep-tags");
        std::vector<std::string> inspect = args;
        inspect.insert(inspect.end(), {"-n", input});
        const RunResult judged = RunCli(inspect, options);
        EXPECT_EQ(judged.exitCode, c.converts ? 0 : 1) << judged.err;
        if (!c.converts) {
            EXPECT_TRUE(HasLine(judged.err, refusal(dir.File("in_32bit.wav")))) << judged.err;
        }

        if (c.existing) args.push_back("-y");
        args.insert(args.end(), {"-o", output, input});
        const RunResult r = RunCli(args, options);
        if (c.converts) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            const Bytes file = ReadFile(output);
            EXPECT_EQ(file.size(), c.keepTags ? planned : planned - list.size() - ixml.size());
            EXPECT_EQ(Ids(ChunksOf(file)),
                      c.keepTags ? "[fmt ][data][LIST][iXML]" : "[fmt ][data]");
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_EQ(r.signal, 0);
            EXPECT_TRUE(HasLine(r.err, refusal(output))) << r.err;
            if (c.existing) {
                EXPECT_EQ(kit::Hex(ReadFile(output)), kit::Hex(existing)) << "the existing file";
            }
            const std::vector<std::string> left =
                c.existing ? std::vector<std::string>{"in.wav", "out.wav"}
                           : std::vector<std::string>{"in.wav"};
            EXPECT_EQ(kit::DirectoryEntries(dir.Path()), left) << "something was written";
        }
        (void)::unlink(output.c_str());
    }
}

// A stream's bytes after its samples are never read: its tags before them are kept.
TEST(KeepTags, AStreamKeepsTheTagsBeforeItsSamples) {
    TempDir dir;
    const std::string output = dir.File("out.wav");
    const Bytes list = ListChunk("before");
    PipedCli run({"-q", "--keep-tags", "-o", output, "-"});
    run.Feed(Wav24(list, 6000, ListChunk("after")));
    const RunResult r = run.Finish();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes file = ReadFile(output);
    const std::vector<Chunk> chunks = ChunksOf(file);
    ASSERT_EQ(Ids(chunks), "[fmt ][data][LIST]");
    EXPECT_EQ(kit::Hex(chunks[2].whole), kit::Hex(list));
    EXPECT_EQ(Le32(file, 4), file.size() - 8);
}

// Killed between blocks: the header describes the samples so far, and no tag follows them.
TEST(KeepTags, AKilledRunIsAValidFileWithoutTheTags) {
    TempDir dir;
    const std::string output = dir.File("out.wav");
    constexpr uint32_t kBlockIn = 196608;  // 32768 stereo frames of 24 bits
    PipedCli run({"-q", "--keep-tags", "-o", output, "-"});
    const Bytes all = Wav24(ListChunk("title"), 4 * kBlockIn, {});
    const size_t firstPart = all.size() - 2 * kBlockIn;
    std::promise<void> go;
    run.Feed(Bytes(all.begin(), all.begin() + static_cast<long>(firstPart)),
             go.get_future().share(), Bytes(all.begin() + static_cast<long>(firstPart), all.end()));
    // The run waits for the rest of its input once the header says the two blocks it has
    // are written: a kill then falls between blocks. (The file's length alone reaches two
    // blocks a moment before the header says so.)
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto headerSaysTwoBlocks = [&] {
        const Bytes file = Exists(output) ? ReadFile(output) : Bytes{};
        return file.size() >= 46 && Le32(file, 42) == 2 * 262144;
    };
    while (!headerSaysTwoBlocks() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(run.Pid(), SIGKILL);
    go.set_value();
    run.Finish();
    const Bytes file = ReadFile(output);
    ASSERT_GE(file.size(), 46u + 2 * 262144);
    kit::ExpectConsistentSizes(file);
    EXPECT_EQ(Ids(ChunksOf(file)), "[fmt ][data]");
}

}  // namespace
}  // namespace cli_test
