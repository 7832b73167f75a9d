// A stream read as a byte source: the header reader can read its start again and scan back
// in it, the samples after it pass straight through, and a large chunk before the data is
// kept only as far as the cap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "TestKit.h"
#include "wav/HeaderReader.h"
#include "wav/StreamSource.h"

namespace {

// The read end of a pipe that a thread fills with `bytes`, then closes.
class Pipe {
public:
    explicit Pipe(const kit::Bytes& bytes) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        readFd = fds[0];
        writer = std::thread([fd = fds[1], bytes] {
            size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (put <= 0) break;
                done += static_cast<size_t>(put);
            }
            ::close(fd);
        });
    }
    // Reads what the writer still has before closing: a reader that stopped early (as at
    // the cap) must not end the writer, and with it this test program, by SIGPIPE.
    ~Pipe() {
        char rest[65536];
        while (::read(readFd, rest, sizeof rest) > 0) {
        }
        ::close(readFd);
        writer.join();
    }
    int readFd;

private:
    std::thread writer;
};

TEST(StreamSource, ReadsTheHeaderTwiceThenPassesTheSamplesThrough) {
    const kit::Bytes samples = kit::PatternBytes(6 * 50000);
    kit::ByteWriter w;
    w.Id("RIFF").U32(0).Id("WAVE");
    w.Chunk("fmt ", kit::FmtPayload({.channels = 2, .rate = 48000, .bits = 24}));
    w.Chunk("LIST", kit::Bytes(3000, 'x')).Chunk("data", samples);
    Pipe pipe(w.bytes);
    wav::StreamSource source(pipe.readFd);

    const wav::Header first = wav::ReadHeader(source);
    const wav::Header second = wav::ReadHeader(source);
    EXPECT_EQ(first.lines, second.lines);
    ASSERT_TRUE(second.dataChunkFound);
    EXPECT_EQ(second.sampleStart, 12 + 24 + 3008 + 8);

    kit::Bytes read(samples.size() + 10);
    int64_t at = second.sampleStart;
    size_t done = 0;
    for (;;) {
        const ssize_t got =
            source.ReadAt(at, read.data() + done, std::min<size_t>(196608, read.size() - done));
        ASSERT_GE(got, 0);
        if (got == 0) break;
        at += got;
        done += static_cast<size_t>(got);
    }
    read.resize(done);
    EXPECT_TRUE(read == samples);
    // Gone by: the stream cannot go back.
    kit::Bytes byte(1);
    EXPECT_EQ(source.ReadAt(second.sampleStart + 10, byte.data(), 1), -1);
}

TEST(StreamSource, KeepsNoMoreThanItsCapOfAChunkBeforeTheData) {
    kit::ByteWriter w;
    w.Id("RIFF").U32(0).Id("WAVE");
    w.Chunk("fmt ", kit::FmtPayload({.channels = 2, .rate = 48000, .bits = 16}));
    w.Id("JUNK").U32(0x7FFFFFF0u).Zeros(wav::StreamSource::kMaxKept + 100);
    Pipe pipe(w.bytes);
    wav::StreamSource source(pipe.readFd);
    const wav::Header h = wav::ReadHeader(source);
    EXPECT_FALSE(h.dataChunkFound);
    EXPECT_LE(source.LengthUpTo(INT64_MAX), wav::StreamSource::kMaxKept);
}

}  // namespace
