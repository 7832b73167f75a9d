// --keep-tags on outputs of gigabytes: the tags stand before the data chunk, so a player
// that plays a data chunk past 2 GiB to the end of the file (aplay does) plays the samples
// and nothing else, and RF64 outputs count them in their 64-bit sizes. The inputs are holes
// but for their tags and a pattern at each end of their samples.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "BigOutputs.h"
#include "CliHarness.h"
#include "TagChunkBytes.h"

namespace cli_test {
namespace {

// Where a chunk of a big file stands: the offset of its payload and the size it gives.
struct ChunkAt {
    std::string id;
    uint64_t payload = 0;
    uint32_t size = 0;
};

// The chunks of the file at `path` after "WAVE", read header by header; the walk ends at
// the data chunk.
std::vector<ChunkAt> ChunksUpToData(const std::string& path) {
    std::vector<ChunkAt> chunks;
    const uint64_t length = FileLength(path);
    for (uint64_t at = 12; at + 8 <= length;) {
        const Bytes head = ReadAt(path, at, 8);
        chunks.push_back({std::string(head.begin(), head.begin() + 4), at + 8, Le32(head, 4)});
        if (chunks.back().id == "data") break;
        at += 8 + uint64_t{chunks.back().size} + (chunks.back().size & 1);
    }
    return chunks;
}

std::string IdsOf(const std::vector<ChunkAt>& chunks) {
    std::string ids;
    for (const ChunkAt& c : chunks) ids += "[" + c.id + "]";
    return ids;
}

// cksum's CRC and length of `count` bytes of `path` from `offset` on, streamed.
std::string CksumOf(const std::string& path, uint64_t offset, uint64_t count) {
    const RunResult r = Run({"/bin/sh", "-c", "tail -c +$(($1 + 1)) \"$0\" | head -c $2 | cksum",
                             path, std::to_string(offset), std::to_string(count)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// A four-channel output whose data chunk passes 0x7FFFFFFE bytes (4097 blocks), from an
// input with a LIST chunk before its samples and an "id3 " chunk with a 1 MB cover after
// them. aplay plays such a data chunk to the end of the file, and pads its last period
// with silence (a whole one when the file ends on a period's end). Through ALSA's file
// plugin it gives exactly the data chunk's bytes (their CRC and length, streamed through
// cksum), then that silence only: not the cover's noise.
TEST(TaggedBigOutput, AplayPlaysTheDataChunkPast2GiBAndNoTagByte) {
    if (cli_test::Run({"/bin/sh", "-c", "command -v aplay >/dev/null"}).exitCode != 0)
        GTEST_SKIP() << "aplay is missing (alsa-utils)";
    constexpr uint64_t kDiskNeeded = uint64_t{5} << 29;
    const std::string disk = DiskFolderFor(kDiskNeeded);
    if (disk.empty()) GTEST_SKIP() << "no disk folder with " << kDiskNeeded << " bytes free";
    TempDir dir(disk);
    const BigInput in{16, 48000, 4097 * 32768};
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    const Bytes list = ListChunk("Past two gigabytes");
    const Bytes id3 = Id3Chunk("Past two gigabytes", 1 << 20);
    MakeBigInput(input, in, {list, id3});

    const RunResult r = RunCli({"-q", "-4", "--keep-tags", "-o", output, input});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const uint64_t dataBytes = static_cast<uint64_t>(in.frames) * 16;
    ASSERT_GT(dataBytes, 0x7FFFFFFEu);
    const uint64_t length = 46 + list.size() + id3.size() + dataBytes;
    ASSERT_EQ(FileLength(output), length);
    const std::vector<ChunkAt> chunks = ChunksUpToData(output);
    ASSERT_EQ(chunks.back().id, "data");
    EXPECT_EQ(IdsOf(chunks), "[fmt ][LIST][id3 ][data]");
    EXPECT_EQ(Le32(ReadAt(output, 4, 4), 0), length - 8) << "the RIFF size";
    EXPECT_EQ(chunks.back().size, dataBytes);
    EXPECT_EQ(chunks.back().payload + dataBytes, length) << "bytes after the samples";

    // What aplay plays: the CRC and length of as many bytes as the data chunk has, and the
    // rest kept whole.
    const std::string played = dir.File("played");
    const std::string rest = dir.File("rest");
    const std::string split = dir.File("split.sh");
    WriteFile(split, kit::ByteWriter{}
                         .Text("#!/bin/sh\n"
                               "dd iflag=fullblock,count_bytes bs=1M status=none count=" +
                               std::to_string(dataBytes) + " | cksum >\"" + played + "\"\ncat >\"" +
                               rest + "\"\n")
                         .bytes);
    ASSERT_EQ(::chmod(split.c_str(), 0755), 0);
    const std::string asoundrc = dir.File("asoundrc");
    WriteFile(asoundrc, kit::ByteWriter{}
                            .Text("pcm.tagged {\n"
                                  "    type file\n"
                                  "    slave.pcm { type null }\n"
                                  "    file \"|" +
                                  split +
                                  "\"\n"
                                  "    format raw\n"
                                  "}\n")
                            .bytes);
    RunOptions options;
    options.environment = {"ALSA_CONFIG_PATH=" + asoundrc};
    constexpr size_t kPeriodBytes = 32768 * 16;
    const RunResult aplay = cli_test::Run({"/usr/bin/env", "aplay", "-q", "-D", "tagged",
                                           "--period-size=32768", "--buffer-size=131072", output},
                                          options);
    ASSERT_EQ(aplay.exitCode, 0) << aplay.err;
    const Bytes heard = ReadFile(played);
    EXPECT_EQ(std::string(heard.begin(), heard.end()),
              CksumOf(output, chunks.back().payload, dataBytes))
        << "what aplay played first (CRC and length) is not the data chunk";
    const Bytes after = ReadFile(rest);
    EXPECT_LE(after.size(), kPeriodBytes) << "more than a period after the samples";
    EXPECT_EQ(static_cast<size_t>(std::count(after.begin(), after.end(), 0)), after.size())
        << "aplay played what follows the samples: not silence";
}

// Past 4 GiB: RF64 for a file input, and for a stream through cat the RIFF with room for
// ds64 that turns into RF64 on its way. The tags stand before the data chunk (of the
// stream only the LIST chunk before its samples), ds64's RIFF size counts them, the first
// and last samples are the conversion's, and ffprobe and sox read the title and the length.
TEST(TaggedBigOutput, Rf64CountsTheTagsBeforeItsSamples) {
    const std::string disk = DiskFolderFor(kDiskBytes);
    if (disk.empty()) GTEST_SKIP() << "no disk folder with " << kDiskBytes << " bytes free";
    TempDir dir(disk);
    const BigInput in{24, 96000, 270000017};  // 4.32 GB of four channels
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    const Bytes list = ListChunk("Past four gigabytes");
    const Bytes id3 = Id3Chunk("Past four gigabytes", 1 << 20);
    const MadeInput made = MakeBigInput(input, in, {list, id3});
    for (const bool throughCat : {false, true}) {
        SCOPED_TRACE(throughCat ? "a stream through cat" : "a file");
        const std::vector<std::string> args = {"-q", "-4",   "--keep-tags",
                                               "-o", output, throughCat ? "-" : input};
        const RunResult r =
            throughCat ? RunPipeline("cat \"$IN\" | \"$@\"", input, args) : RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const uint64_t tagBytes = list.size() + (throughCat ? 0 : id3.size());
        const uint64_t dataBytes = static_cast<uint64_t>(in.frames) * 16;
        const uint64_t length = kit::kRf64HeaderBytes + tagBytes + dataBytes;
        ASSERT_EQ(FileLength(output), length);
        const Bytes h = ReadAt(output, 0, kit::kRf64HeaderBytes);
        EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RF64");
        EXPECT_EQ(Le32(h, 4), 0xFFFFFFFFu);
        EXPECT_EQ(kit::Le64(h, 20), length - 8) << "ds64's RIFF size";
        EXPECT_EQ(kit::Le64(h, 28), dataBytes) << "ds64's data size";
        EXPECT_EQ(kit::Le64(h, 36), static_cast<uint64_t>(in.frames));
        const std::vector<ChunkAt> chunks = ChunksUpToData(output);
        ASSERT_EQ(chunks.back().id, "data");
        EXPECT_EQ(IdsOf(chunks),
                  throughCat ? "[ds64][fmt ][LIST][data]" : "[ds64][fmt ][LIST][id3 ][data]");
        EXPECT_EQ(chunks.back().size, 0xFFFFFFFFu) << "RF64's 32-bit data size";
        EXPECT_EQ(kit::Hex(ReadAt(output, chunks[2].payload - 8, list.size())), kit::Hex(list));
        if (!throughCat) {
            EXPECT_EQ(Mismatch(ReadAt(output, chunks[3].payload - 8, id3.size()), id3), "");
        }
        const uint64_t samplesAt = chunks.back().payload;
        EXPECT_EQ(samplesAt, length - dataBytes);
        const Bytes head = Converted(made.head, in.bits, true);
        const Bytes tail = Converted(made.tail, in.bits, true);
        EXPECT_EQ(Mismatch(ReadAt(output, samplesAt, head.size()), head), "")
            << "the first samples";
        EXPECT_EQ(Mismatch(ReadAt(output, length - tail.size(), tail.size()), tail), "")
            << "the last samples";

        const RunResult probe = cli_test::Run(
            {Ffprobe(), "-v", "error", "-select_streams", "a", "-show_entries",
             "format_tags=title:stream=duration_ts", "-of", "default=noprint_wrappers=1", output});
        EXPECT_EQ(probe.out,
                  "duration_ts=" + std::to_string(in.frames) + "\nTAG:title=Past four gigabytes\n")
            << probe.err;
        EXPECT_EQ(SoxiOfPipe(output, 's'), std::to_string(in.frames));
        ASSERT_EQ(::unlink(output.c_str()), 0);
    }
}

// The largest 16-bit input whose output RIFF's sizes hold: with a LIST chunk to keep, the
// file passes them. Refusing RF64, -n and the run refuse it; into a pipe the header says
// "to the end", with the LIST chunk in it. Without the option it is RIFF, as before.
TEST(TaggedBigOutput, TheTagsCountWhereRiffEnds) {
    TempDir dir;  // the input is a hole but for its ends, the output a pipe: no disk
    const std::string input = dir.File("in.wav");
    const Bytes list = ListChunk("At the end of RIFF");
    MakeBigInput(input, {16, 48000, 2147483628 / 4}, {list, {}});
    const uint32_t dataBytes = 4294967256u;  // 0xFFFFFFFF - 38 - 1: a byte of room left
    struct Case {
        const char* name;
        bool keepTags;
        bool refused;  // with --no-rf64
        Bytes header;  // what -o - writes first
    };
    const Bytes plain = RiffHeader(2, 48000, dataBytes);
    Bytes toTheEnd = RiffHeaderWithSizes(2, 48000, 0xFFFFFFFFu, 0xFFFFFFFFu);
    toTheEnd.insert(toTheEnd.begin() + 38, list.begin(), list.end());
    const Case cases[] = {
        {"without the option", false, false, plain},
        {"keeping the tags", true, true, toTheEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-q"};
        if (c.keepTags) args.push_back("--keep-tags");
        std::vector<std::string> refusing = args;
        refusing.insert(refusing.end(), {"--no-rf64", "-n", input});
        const RunResult judged = RunCli(refusing);
        EXPECT_EQ(judged.exitCode, c.refused ? 1 : 0) << judged.err;
        EXPECT_EQ(judged.err.find("would pass the 4 GiB") != std::string::npos, c.refused)
            << judged.err;

        args.insert(args.end(), {"-o", "-", input});
        PipedCli run(args);
        run.CloseInput();
        const std::string& out = run.ReadOutput(c.header.size(), std::chrono::seconds(30));
        ASSERT_GE(out.size(), c.header.size());
        EXPECT_EQ(kit::Hex(Bytes(out.begin(), out.begin() + static_cast<long>(c.header.size()))),
                  kit::Hex(c.header));
    }
}

}  // namespace
}  // namespace cli_test
