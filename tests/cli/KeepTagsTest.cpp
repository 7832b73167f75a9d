// --keep-tags: the input's tag chunks stand in the output between its fmt chunk and its
// data chunk, whole and in their order, counted by the RIFF size; the peers read the tags
// back and still read the samples, from files and from pipes. Without the option, or
// without tag chunks, the output is what it always was. A chunk past 16 MiB is left out
// with a warning; the file-size limit is judged with the tags; a stream keeps the tags
// before its samples; a killed run is a valid file with them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <future>
#include <thread>

#include "CliHarness.h"
#include "SparseFile.h"
#include "TagChunkBytes.h"

namespace cli_test {
namespace {

using kit::ByteWriter;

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

// The title as libsndfile reads it ("" when it finds none, or is not installed).
std::string SndfileTitle(const std::string& path) {
    if (!HaveTool("sndfile-metadata-get")) return "";
    const RunResult r =
        cli_test::Run({"/bin/sh", "-c", "sndfile-metadata-get --str-title \"$0\"", path});
    const std::string prefix = "Name                   : ";
    for (const std::string& line : Lines(r.out))
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "";
}

// The samples of `output` read by sox, ffmpeg and aplay: all three see the data chunk's
// frames and nothing of the tags.
void ExpectPeersReadTheSamples(const std::string& output, int channels) {
    const Bytes file = ReadFile(output);
    const Bytes data = kit::DataChunk(file);
    EXPECT_EQ(Le32(file, 4), file.size() - 8) << "the RIFF size does not count the tags";
    EXPECT_EQ(SoxiField(output, 's'), std::to_string(data.size() / (4 * channels)));
    EXPECT_EQ(Mismatch(SoxS32(output), data), "");
    EXPECT_EQ(Mismatch(FfmpegS32(output), data), "");
    if (!HaveTool("aplay")) return;  // scripts/setup.sh installs alsa-utils
    const RunResult aplay = cli_test::Run({"/bin/sh", "-c", "aplay -D null \"$0\" 2>&1", output});
    EXPECT_EQ(aplay.exitCode, 0) << aplay.out;
    const std::string layout = channels == 2 ? "Stereo" : "Channels " + std::to_string(channels);
    EXPECT_NE(aplay.out.find("Signed 32 bit Little Endian, Rate 48000 Hz, " + layout),
              std::string::npos)
        << aplay.out;
}

// The file's chunks are `tags` between the fmt chunk and the data chunk (after `room`, the
// JUNK chunk of an output whose length was not known), and its data chunk ends the file.
void ExpectTagsBeforeTheSamples(const Bytes& file, const std::vector<Bytes>& tags,
                                const std::string& room = "") {
    const std::vector<Chunk> chunks = ChunksOf(file);
    std::string expected = room + "[fmt ]";
    for (const Bytes& tag : tags) expected += "[" + std::string(tag.begin(), tag.begin() + 4) + "]";
    ASSERT_EQ(Ids(chunks), expected + "[data]");
    const size_t first = room.empty() ? 1 : 2;
    for (size_t i = 0; i < tags.size(); ++i)
        EXPECT_EQ(kit::Hex(chunks[first + i].whole), kit::Hex(tags[i])) << "tag " << i;
}

TEST(KeepTags, FfmpegsTitleArtistAndCommentAreReadBackInBothConversions) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const RunResult made = cli_test::Run(
        {Ffmpeg(), "-nostdin", "-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=1.5:r=48000", "-ac",
         "2", "-c:a", "pcm_s24le", "-metadata", "title=The Title", "-metadata", "artist=An Artist",
         "-metadata", "comment=A comment", input});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::vector<Bytes> inputTags;
    for (const Chunk& c : ChunksOf(ReadFile(input)))
        if (c.id == "LIST") inputTags.push_back(c.whole);
    ASSERT_EQ(inputTags.size(), 1u) << "ffmpeg wrote no LIST chunk";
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
        if (HaveTool("sndfile-metadata-get")) {
            EXPECT_EQ(SndfileTitle(output), "The Title");
        }
        const Bytes file = ReadFile(output);
        ExpectTagsBeforeTheSamples(file, inputTags);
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
    std::vector<Bytes> tagChunks;
    std::string tagIds;
    for (const Chunk& c : ChunksOf(ReadFile(input)))
        if (c.id == "bext" || c.id == "LIST") {
            tagChunks.push_back(c.whole);
            tagIds += c.id;
        }
    ASSERT_EQ(tagIds.substr(0, 4), "bext") << "libsndfile wrote no bext chunk";

    // Both conversions, into a file and into standard output sent to a file.
    for (const bool toStdout : {false, true}) {
        SCOPED_TRACE(toStdout ? "standard output" : "a file");
        const std::string output = dir.File("out.wav");
        std::vector<std::string> args = {
            "-q", "-y", "-4", "--keep-tags", "-o", toStdout ? "-" : output, input};
        RunOptions options;
        if (toStdout) options.stdoutFile = output;
        const RunResult r = RunCli(args, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ExpectTagsBeforeTheSamples(ReadFile(output), tagChunks);
        const RunResult read = cli_test::Run(
            {"/bin/sh", "-c", "sndfile-metadata-get --bext-description \"$0\"", output});
        EXPECT_NE(read.out.find("Take 1, hall"), std::string::npos) << read.out << read.err;
        ExpectPeersReadTheSamples(output, 4);
        ASSERT_EQ(::unlink(output.c_str()), 0);
    }
}

// 24-bit stereo whose data chunk of `dataBytes` stands between `before` and `after`.
Bytes Wav24(const Bytes& before, uint32_t dataBytes, const Bytes& after) {
    ByteWriter w;
    w.Id("RIFF").U32(0).Id("WAVE").Chunk("fmt ", kit::FmtPayload({.rate = 48000, .bits = 24}));
    w.Raw(before).Id("data").U32(dataBytes).Raw(kit::PatternBytes(dataBytes)).Raw(after);
    PutLe32(w.bytes, 4, static_cast<uint32_t>(w.bytes.size() - 8));
    return w.bytes;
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
    ExpectTagsBeforeTheSamples(ReadFile(output), {list});
}

// The file-size limit (ulimit -f) is judged on the whole file: the tags the input has
// before its samples and after them (an odd one with its pad byte) count as its samples do.
// One byte under it, the run is refused before the first byte, -n says so too and an
// existing output that -y would replace stays as it was; at it, the file converts to
// exactly that size; without the option the samples alone are planned.
TEST(KeepTags, TheFileSizeLimitIsJudgedWithTheTags) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    const Bytes list = ListChunk("before");
    const Bytes ixml = ByteWriter{}.Chunk("iXML", Bytes(999, 'x')).bytes;
    ASSERT_EQ(ixml.size(), 8u + 999 + 1);
    constexpr uint32_t kDataBytes = 6 * 48000;  // a second of 24-bit stereo
    WriteFile(input, Wav24(list, kDataBytes, ixml));
    const uint64_t planned = 46 + list.size() + ixml.size() + uint64_t{kDataBytes} / 6 * 8;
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
            if (c.keepTags) {
                ExpectTagsBeforeTheSamples(file, {list, ixml});
            } else {
                kit::ExpectConsistentSizes(file);
            }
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

// The sizes of an output with the tags before its samples: the RIFF size counts them and
// the data size the samples, or both say "to the end".
void ExpectSizesWithTheTags(const Bytes& file, bool toTheEnd) {
    const std::vector<Chunk> chunks = ChunksOf(file);
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks.back().id, "data");
    const size_t dataAt = file.size() - chunks.back().whole.size() + 8;
    EXPECT_EQ(Le32(file, 4), toTheEnd ? 0xFFFFFFFFu : file.size() - 8) << "the RIFF size";
    EXPECT_EQ(Le32(file, dataAt - 4), toTheEnd ? 0xFFFFFFFFu : file.size() - dataAt)
        << "the data size";
    EXPECT_EQ((file.size() - dataAt) % 8, 0u) << "a partial frame";
}

// A stream's bytes after its samples are never read: its tags before them are kept. Into a
// file and into a pipe (-o -), whose header is written once with the tags in it: with the
// sizes a stream's header names, or "to the end" for a stream that names none (a file gets
// RIFF with room for ds64 then). A file input into a pipe keeps the tags after its samples
// too. ffprobe and libsndfile read the title, sox and ffmpeg the samples.
TEST(KeepTags, StreamsAndPipesKeepTheTagsBeforeTheSamples) {
    TempDir dir;
    const Bytes before = ListChunk("before");
    const Bytes after = ByteWriter{}.Chunk("iXML", Bytes(99, 'x')).bytes;
    constexpr uint32_t kDataBytes = 3 * 196608 + 6000;  // three blocks and a short one
    struct Case {
        const char* name;
        bool streamIn, pipeOut;
        bool claimsLength;  // the input's data chunk names its length
    };
    const Case cases[] = {
        {"a stream into a file", true, false, true},
        {"a stream that names no length into a file", true, false, false},
        {"a stream into a pipe", true, true, true},
        {"a stream that names no length into a pipe", true, true, false},
        {"a file into a pipe", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.File("in.wav");
        const std::string output = dir.File("out.wav");
        // (A stream that names no length has samples up to its end: nothing after them.)
        Bytes wav = Wav24(before, kDataBytes, c.claimsLength ? after : Bytes{});
        if (!c.claimsLength) PutLe32(wav, 12 + 8 + 16 + before.size() + 4, 0);
        WriteFile(input, wav);
        const std::vector<std::string> args = {"-q", "--keep-tags", "-o", c.pipeOut ? "-" : output,
                                               c.streamIn ? "-" : input};
        PipedCli run(args);
        if (c.streamIn) {
            run.Feed(wav);
        } else {
            run.CloseInput();
        }
        const RunResult r = run.Finish();
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        if (c.pipeOut) WriteFile(output, Bytes(r.out.begin(), r.out.end()));
        const Bytes file = ReadFile(output);
        const bool room = !c.claimsLength && !c.pipeOut;
        const bool toTheEnd = !c.claimsLength && c.pipeOut;
        const std::vector<Bytes> kept =
            c.streamIn ? std::vector<Bytes>{before} : std::vector<Bytes>{before, after};
        ExpectTagsBeforeTheSamples(file, kept, room ? "[JUNK]" : "");
        ExpectSizesWithTheTags(file, toTheEnd);
        EXPECT_EQ(
            Mismatch(kit::DataChunk(file), kit::WidenedTo32(kit::PatternBytes(kDataBytes), 3)), "");
        const std::map<std::string, std::string> tags = FfprobeTags(output);
        EXPECT_EQ(tags.count("TAG:title") ? tags.at("TAG:title") : "", "before");
        if (HaveTool("sndfile-metadata-get") && !toTheEnd) {
            EXPECT_EQ(SndfileTitle(output), "before");
        }
        EXPECT_EQ(Mismatch(SoxS32(output), kit::DataChunk(file)), "");
        EXPECT_EQ(Mismatch(FfmpegS32(output), kit::DataChunk(file)), "");
        ASSERT_EQ(::unlink(output.c_str()), 0);
    }
}

// Without tag chunks in the input, --keep-tags changes no byte of the output.
TEST(KeepTags, WithoutTagChunksTheOutputIsByteForByteTheSame) {
    TempDir dir;
    const std::string input = dir.File("in.wav");
    WriteFile(input, Wav24({}, 196608 + 600, {}));
    for (const bool pipeOut : {false, true}) {
        SCOPED_TRACE(pipeOut ? "a pipe" : "a file");
        Bytes outputs[2];
        for (const bool keepTags : {false, true}) {
            const std::string output = dir.File(keepTags ? "tags.wav" : "plain.wav");
            std::vector<std::string> args = {"-q", "-4", "-o", pipeOut ? "-" : output, input};
            if (keepTags) args.insert(args.begin(), "--keep-tags");
            const RunResult r = RunCli(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            outputs[keepTags] = pipeOut ? Bytes(r.out.begin(), r.out.end()) : ReadFile(output);
        }
        kit::ExpectConsistentSizes(outputs[0]);
        EXPECT_EQ(kit::Hex(outputs[1]), kit::Hex(outputs[0]));
    }
}

// Killed between blocks: the header describes the samples so far, with the tags before
// them; a stream that names its length gets RIFF, one that names none RIFF with room for
// ds64 (whose data size stands after the tags, apart from its RIFF size).
TEST(KeepTags, AKilledRunIsAValidFileWithItsTags) {
    constexpr uint32_t kBlockIn = 196608;  // 32768 stereo frames of 24 bits
    constexpr uint32_t kTwoBlocksOut = 2 * 262144;
    for (const bool claimsLength : {true, false}) {
        SCOPED_TRACE(claimsLength ? "RIFF" : "RIFF with JUNK");
        TempDir dir;
        const std::string output = dir.File("out.wav");
        const Bytes list = ListChunk("title");
        const Bytes id3 = Id3Chunk("title", 100000);
        PipedCli run({"-q", "--keep-tags", "-o", output, "-"});
        Bytes all = Wav24(ByteWriter{}.Raw(list).Raw(id3).bytes, 4 * kBlockIn, {});
        const size_t dataSizeIn = 36 + list.size() + id3.size() + 4;
        if (!claimsLength) PutLe32(all, dataSizeIn, 0);
        const size_t firstPart = all.size() - 2 * kBlockIn;
        std::promise<void> go;
        run.Feed(Bytes(all.begin(), all.begin() + static_cast<long>(firstPart)),
                 go.get_future().share(),
                 Bytes(all.begin() + static_cast<long>(firstPart), all.end()));
        // The run waits for the rest of its input once the header says the two blocks it
        // has are written: a kill then falls between blocks. (The file's length alone
        // reaches two blocks a moment before the header says so.)
        const size_t dataSizeOut = (claimsLength ? 42 : 78) + list.size() + id3.size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto headerSaysTwoBlocks = [&] {
            const Bytes file = Exists(output) ? ReadFile(output) : Bytes{};
            return file.size() >= dataSizeOut + 4 && Le32(file, dataSizeOut) == kTwoBlocksOut &&
                   Le32(file, 4) == file.size() - 8;
        };
        while (!headerSaysTwoBlocks() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(run.Pid(), SIGKILL);
        go.set_value();
        EXPECT_EQ(run.Finish().signal, SIGKILL);
        const Bytes file = ReadFile(output);
        ASSERT_EQ(file.size(), dataSizeOut + 4 + kTwoBlocksOut) << "not killed between blocks";
        ExpectTagsBeforeTheSamples(file, {list, id3}, claimsLength ? "" : "[JUNK]");
        ExpectSizesWithTheTags(file, false);
        const std::map<std::string, std::string> tags = FfprobeTags(output);
        EXPECT_EQ(tags.count("TAG:title") ? tags.at("TAG:title") : "", "title");
        EXPECT_EQ(SoxiField(output, 's'), std::to_string(kTwoBlocksOut / 8));
    }
}

}  // namespace
}  // namespace cli_test
