// libFuzzer target: the input bytes arrive through a pipe, as a WAV stream on standard input
// does, and are read by the stream source: the header twice (as the form reads it at (1) and
// again at its conversion), the tag chunks before the samples, then the samples block by
// block. It checks what a user relies on: the stream's header says what the same bytes in a
// file say; its data chunk and sizes stand in the bytes as reported and leave the samples
// within them; the samples come through whole and unchanged, in any block size; no
// descriptor is left open.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "TagChunkCheck.h"
#include "wav/ChunkWalk.h"
#include "wav/HeaderReader.h"
#include "wav/StreamSource.h"
#include "wav/TagChunks.h"

namespace {

// The pipe holds a whole input, so that it is written before it is read, on one thread.
constexpr int kPipeBytes = 1 << 20;

// The read end of a pipe that holds `input` and whose write end is closed.
int PipeHolding(const Bytes& input) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) Fail(std::string("pipe: ") + std::strerror(errno));
    if (input.size() > 65536 && ::fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes) < 0)
        Fail(std::string("cannot enlarge the pipe: ") + std::strerror(errno));
    (void)::fcntl(fds[1], F_SETFL, O_NONBLOCK);  // an input past the pipe's size fails, not hangs
    size_t done = 0;
    while (done < input.size()) {
        const ssize_t put = ::write(fds[1], input.data() + done, input.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0)
            Fail("cannot write the input into the pipe (" + std::to_string(input.size()) +
                 " bytes; -max_len at most " + std::to_string(kPipeBytes) +
                 "): " + std::strerror(errno));
        done += static_cast<size_t>(put);
    }
    ::close(fds[1]);
    return fds[0];
}

// The fields of two headers that differ, as one line; empty when none does.
std::string HeaderDifference(const wav::Header& stream, const wav::Header& file) {
    std::string d;
    auto field = [&d](const char* name, bool same) {
        if (!same) d += std::string(d.empty() ? "" : ", ") + name;
    };
    field("fmtFound", stream.fmtFound == file.fmtFound);
    field("lines", stream.lines == file.lines);
    field("fmtRecord", std::equal(std::begin(stream.fmtRecord), std::end(stream.fmtRecord),
                                  std::begin(file.fmtRecord)));
    field("formatTag", stream.formatTag == file.formatTag);
    field("dataSize", stream.dataSize == file.dataSize);
    field("dataChunkFound", stream.dataChunkFound == file.dataChunkFound);
    field("sampleStart", stream.sampleStart == file.sampleStart);
    field("ds64DataSize", stream.ds64DataSize == file.ds64DataSize);
    field("subFormat", stream.subFormat == file.subFormat);
    return d;
}

// Where the header places the samples, against the bytes.
void CheckSizes(const Bytes& input, const wav::Header& header) {
    const auto size = static_cast<int64_t>(input.size());
    if (header.sampleStart < 0 || header.sampleStart > size)
        Fail("the samples start at " + std::to_string(header.sampleStart) + ", outside the " +
             std::to_string(size) + " bytes");
    // Samples follow a data chunk whose id and size field stand just before them.
    if (header.dataChunkFound && header.sampleStart < size) {
        const int64_t id = header.sampleStart - 8;
        if (id < 12 || std::memcmp(input.data() + id, "data", 4) != 0)
            Fail("the samples at " + std::to_string(header.sampleStart) +
                 " follow no data chunk header");
        if (wav::Le32(input.data() + id + 4) != header.dataSize)
            Fail("the data size is reported as " + std::to_string(header.dataSize) +
                 ", its field holds " + std::to_string(wav::Le32(input.data() + id + 4)));
    }
    const int64_t available = size - header.sampleStart;
    const int64_t taken = wav::SampleDataBytes(header, available);
    if (taken < 0 || taken > available)
        Fail("a conversion would take " + std::to_string(taken) + " sample bytes of " +
             std::to_string(available));
}

// Reads the samples from the stream in blocks of `block` bytes: they must be the bytes
// after the header, all of them.
void CheckSamples(wav::StreamSource& stream, const Bytes& input, int64_t start, size_t block) {
    Bytes read;
    std::vector<uint8_t> buffer(block);
    int64_t at = start;
    for (;;) {
        const ssize_t got = stream.ReadAt(at, buffer.data(), block);
        if (got < 0)
            Fail("reading " + std::to_string(block) + " bytes at " + std::to_string(at) +
                 " failed: " + std::strerror(errno));
        if (got == 0) break;
        if (static_cast<size_t>(got) > block) Fail("a read delivered more than it was asked");
        read.insert(read.end(), buffer.begin(), buffer.begin() + got);
        at += got;
    }
    if (!std::equal(read.begin(), read.end(), input.begin() + start, input.end()))
        Fail("in blocks of " + std::to_string(block) + ", the samples from " +
             std::to_string(start) + " came as " + std::to_string(read.size()) +
             " bytes that are not the input's " + std::to_string(input.size() - start));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int descriptorsBefore = CountOpenDescriptors();
    const Bytes input(data, data + size);
    wav::MemorySource file(input.data(), input.size());
    const wav::Header inFile = wav::ReadHeader(file);
    CheckSizes(input, inFile);
    const std::vector<wav::TagChunk> tagsInFile = wav::FindTagChunks(file, inFile, -1);

    // One stream for each input: a header that claims more than the stream holds makes the
    // source set aside room up to its cap first, which costs more than the rest together.
    // The block size of the reads after the header is one of a run's (a 4-channel 16-bit
    // block, a stereo 24-bit one) or one that the stream keeps instead of passing through,
    // picked by the input's length.
    const size_t blocks[] = {98304, 196608, 4096, size <= 4096 ? size_t{1} : size_t{4097}};
    const size_t block = blocks[size % std::size(blocks)];
    const int fd = PipeHolding(input);
    {
        wav::StreamSource stream(fd);
        for (const char* read : {"first", "second"}) {
            const wav::Header header = wav::ReadHeader(stream);
            const std::string d = HeaderDifference(header, inFile);
            if (!d.empty())
                Fail(std::string("the stream's ") + read +
                     " header differs from the file's in: " + d);
        }
        const std::vector<wav::TagChunk> tags = wav::FindTagChunks(stream, inFile, -1);
        if (!SameTagChunks(tags, tagsInFile))
            Fail("the stream keeps the tags " + TagChunksText(tags) + ", the file " +
                 TagChunksText(tagsInFile));
        CheckSamples(stream, input, inFile.sampleStart, block);
    }
    ::close(fd);
    CheckNoDescriptorLeft(descriptorsBefore);
    return 0;
}
