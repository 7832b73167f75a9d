#include "AudioMagic.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

bool StartsWith(std::span<const uint8_t> bytes, size_t offset, const char* magic) {
    const size_t n = std::strlen(magic);
    return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, magic, n) == 0;
}

// An MPEG audio frame header: eleven sync bits, then no reserved version, layer, bit rate
// or sample rate.
bool IsMpegFrameHeader(std::span<const uint8_t> b) {
    if (b.size() < 3 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
    const int version = (b[1] >> 3) & 3, layer = (b[1] >> 1) & 3;
    const int bitRate = b[2] >> 4, sampleRate = (b[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitRate != 15 && sampleRate != 3;
}

constexpr size_t kId3HeaderBytes = 10;

// The bytes an ID3v2 tag takes, its header (and footer) included; 0 when `b` starts none.
size_t Id3TagBytes(std::span<const uint8_t> b) {
    if (!StartsWith(b, 0, "ID3") || b.size() < kId3HeaderBytes) return 0;
    size_t size = 0;
    for (size_t i = 6; i < 10; ++i) size = (size << 7) | (b[i] & 0x7F);  // syncsafe
    const bool footer = (b[5] & 0x10) != 0;
    return kId3HeaderBytes + size + (footer ? kId3HeaderBytes : 0);
}

}  // namespace

AudioMagic AudioMagicOf(std::span<const uint8_t> start) {
    if (StartsWith(start, 0, "fLaC")) return AudioMagic::Flac;
    if (StartsWith(start, 0, "OggS")) return AudioMagic::Ogg;
    if (StartsWith(start, 0, "FORM") &&
        (StartsWith(start, 8, "AIFF") || StartsWith(start, 8, "AIFC")))
        return AudioMagic::Aiff;
    if (Id3TagBytes(start) > 0 || IsMpegFrameHeader(start)) return AudioMagic::Mp3;
    return AudioMagic::Unknown;
}

AudioMagic AudioMagicOfBytes(wav::ByteSource& file) {
    std::array<uint8_t, 12> start{};
    const ssize_t got = file.ReadAt(0, start.data(), start.size());
    if (got <= 0) return AudioMagic::Unknown;
    const std::span<const uint8_t> head(start.data(), static_cast<size_t>(got));
    const AudioMagic magic = AudioMagicOf(head);
    // What follows the tag tells a tagged FLAC file from an MP3 file.
    if (const size_t tag = Id3TagBytes(head); tag > 0) {
        std::array<uint8_t, 4> after{};
        if (file.ReadAt(static_cast<int64_t>(tag), after.data(), after.size()) == 4 &&
            AudioMagicOf(after) == AudioMagic::Flac)
            return AudioMagic::Flac;
    }
    return magic;
}

AudioMagic AudioMagicOfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return AudioMagic::Unknown;
    wav::FileSource file(fd);
    const AudioMagic magic = AudioMagicOfBytes(file);
    (void)::close(fd);  // read only: nothing to lose
    return magic;
}
