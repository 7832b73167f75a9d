// Reading and logging the RIFF header of the input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Main1.h"
#include "Main1Io.h"

using vcl::IntToStr;

namespace {

// A chunk id with room for the terminator that lets it be logged as a string.
struct ChunkId {
    char bytes[5] = {};
    std::string Text() const { return std::string(bytes); }  // ends at the first zero byte
    bool Is(const char* id) const { return std::memcmp(bytes, id, 4) == 0; }
};

void ReadId(int fd, ChunkId& id) { ReadFixed(fd, id.bytes, 4); }

uint32_t ReadUInt32(int fd) {
    unsigned char b[4];
    ReadFixed(fd, b, 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

std::string AsDecimal(uint32_t value) { return IntToStr(static_cast<int32_t>(value)); }

uint16_t LittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LittleEndian32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

enum class SearchEnd { Found, NoMoreBytes, LimitReached };

// Reads byte by byte until the last four bytes read are `id`, for at most 32768 bytes.
SearchEnd SearchFor(int fd, const char* id) {
    unsigned char window[4] = {0, 0, 0, 0};
    for (int counter = 0;; ++counter) {
        std::memmove(window, window + 1, 3);
        if (ReadFully(fd, &window[3], 1) != 1) return SearchEnd::NoMoreBytes;
        if (std::memcmp(window, id, 4) == 0) return SearchEnd::Found;
        if (counter == 32767) return SearchEnd::LimitReached;
    }
}

// Moves past `count` bytes, but not past the end of the file.
void SkipBytes(int fd, int64_t count) {
    struct stat info {};
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (count <= 0 || here < 0 || ::fstat(fd, &info) != 0) return;
    const off_t target = std::min<off_t>(here + count, std::max<off_t>(here, info.st_size));
    ::lseek(fd, target, SEEK_SET);
}

}  // namespace

void TForm1::ResetStreamFields() {
    freq = 0;
    channel = 0;
    navg = 0;
    nblock = 0;
    nbit = 0;
    dataSize = 0;
    std::memset(fmtRecord, 0, sizeof fmtRecord);
    dataChunkFound = false;
}

bool TForm1::ReadWavHeader(int keepOpen) {
    auto log = [this](const std::string& line) { Memo1->Lines->Add(line); };

    inFd = OpenForReading(OpenDialog1->FileName());
    if (inFd == -1) {
        log("ファイルがオープンできません。エラー");
        return false;
    }
    // Whatever this file does not deliver must show as zero, not as the previous file's.
    ResetStreamFields();

    ChunkId riffId, formType, firstId, secondId;
    ReadId(inFd, riffId);
    log(riffId.Text());
    log(AsDecimal(ReadUInt32(inFd)));
    ReadId(inFd, formType);
    log(formType.Text());
    log("+sub chanck 1");

    ReadId(inFd, firstId);
    if (!firstId.Is("fmt ")) {
        log("error:head is not fmt ");
        const SearchEnd end = SearchFor(inFd, "fmt ");
        if (end == SearchEnd::Found) log(" find <fmt >");
        if (end == SearchEnd::LimitReached) {
            ::close(inFd);
            return false;
        }
    }
    log(firstId.Text());

    const int32_t fmtSize = static_cast<int32_t>(ReadUInt32(inFd));
    log(IntToStr(fmtSize));
    // fmtRecord keeps the first 20 payload bytes; the rest of a longer payload (the
    // extensible form, say) is skipped so that the next chunk id is read where it stands.
    if (fmtSize > 0) {
        const int32_t kept = std::min<int32_t>(fmtSize, sizeof fmtRecord);
        ReadFixed(inFd, fmtRecord, static_cast<size_t>(kept));
        SkipBytes(inFd, fmtSize - kept);
    }

    freq = static_cast<int32_t>(LittleEndian32(fmtRecord + 4));
    log(" freq=" + IntToStr(freq));
    channel = static_cast<int16_t>(LittleEndian16(fmtRecord + 2));
    log(" channel=" + IntToStr(channel));
    navg = LittleEndian32(fmtRecord + 8);
    log(" navg=" + AsDecimal(navg));
    nblock = static_cast<int16_t>(LittleEndian16(fmtRecord + 12));
    log(" nblock=" + IntToStr(nblock));
    nbit = static_cast<int16_t>(LittleEndian16(fmtRecord + 14));
    log(" nbit=" + IntToStr(nbit));

    log("+sub chanck 2");
    ReadId(inFd, secondId);
    log(secondId.Text());
    dataSize = ReadUInt32(inFd);
    log(AsDecimal(dataSize));

    if (std::strcmp(secondId.bytes, "fact") == 0) {
        log("warning: fact chanck has");
        ChunkId next;
        ReadId(inFd, next);  // the fact payload, taken to be 4 bytes
        ReadId(inFd, next);  // the id of the chunk after it
        log(next.Text());
        log(next.Text());
        dataSize = ReadUInt32(inFd);
        log(AsDecimal(dataSize));
        dataChunkFound = next.Is("data");
    } else if (std::strcmp(secondId.bytes, "data") == 0) {
        dataChunkFound = true;
    } else {
        log("error:head is not 'data' ");
        if (SearchFor(inFd, "data") == SearchEnd::Found) {
            log(" find <data>");
            dataSize = ReadUInt32(inFd);
            log(AsDecimal(dataSize));
            dataChunkFound = true;
        }
    }

    if (keepOpen != 1) ::close(inFd);
    return true;
}
