// --keep-tags on outputs of gigabytes: the tags stand before the data chunk, so a player
// that plays a data chunk past 2 GiB to the end of the file (aplay does) plays the samples
// and nothing else, and RF64 outputs count them in their 64-bit sizes. The inputs are holes
// but for their tags and a pattern at each end of their samples.
#include <gtest/gtest.h>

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
// them. aplay plays such a data chunk to the end of the file: through ALSA's file plugin
// (into cksum) it gives exactly the data chunk's bytes, not the cover's noise after them.
// Its periods are whole blocks, so that it pads nothing at the end.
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

    const std::string played = dir.File("played");
    const std::string asoundrc = dir.File("asoundrc");
    WriteFile(asoundrc, kit::ByteWriter{}
                            .Text("pcm.tagged {\n"
                                  "    type file\n"
                                  "    slave.pcm { type null }\n"
                                  "    file \"|cksum >" +
                                  played +
                                  "\"\n"
                                  "    format raw\n"
                                  "}\n")
                            .bytes);
    RunOptions options;
    options.environment = {"ALSA_CONFIG_PATH=" + asoundrc};
    const RunResult aplay = cli_test::Run({"/usr/bin/env", "aplay", "-q", "-D", "tagged",
                                 "--period-size=32768", "--buffer-size=131072", output},
                                options);
    ASSERT_EQ(aplay.exitCode, 0) << aplay.err;
    const Bytes heard = ReadFile(played);
    EXPECT_EQ(std::string(heard.begin(), heard.end()),
              CksumOf(output, chunks.back().payload, dataBytes))
        << "what aplay played (CRC and length) is not the data chunk";
}

}  // namespace
}  // namespace cli_test
