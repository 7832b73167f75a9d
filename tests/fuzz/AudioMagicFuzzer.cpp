// libFuzzer target: the input is the start of a file whose format the hint after a failed
// conversion names (FLAC, Ogg, MP3, AIFF). It checks what a user relies on: the sniffing
// reads no byte past what it is given (each start is a buffer of its own, under ASan); the
// first 12 bytes decide, and a longer start never takes back a format a shorter one named;
// the same bytes in a file get the same answer, FLAC besides only when the file holds
// "fLaC" after its ID3 tag's header; the file is left closed, and its folder as it was.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "AudioMagic.h"
#include "FuzzFiles.h"

namespace {

const char* Name(AudioMagic magic) {
    switch (magic) {
    case AudioMagic::Unknown:
        return "unknown";
    case AudioMagic::Flac:
        return "FLAC";
    case AudioMagic::Ogg:
        return "Ogg";
    case AudioMagic::Mp3:
        return "MP3";
    case AudioMagic::Aiff:
        return "AIFF";
    }
    Fail("a format out of the enumeration: " + std::to_string(static_cast<int>(magic)));
}

// The answer for the first `n` bytes, copied into a buffer of exactly that size.
AudioMagic MagicOfStart(const uint8_t* data, size_t n) {
    const Bytes start(data, data + n);
    return AudioMagicOf(std::span<const uint8_t>(start.data(), start.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const AudioMagic whole = AudioMagicOf(std::span<const uint8_t>(data, size));
    (void)Name(whole);
    const AudioMagic first12 = MagicOfStart(data, std::min<size_t>(size, 12));
    if (first12 != whole)
        Fail(std::string("the first 12 bytes say ") + Name(first12) + ", all " +
             std::to_string(size) + " say " + Name(whole));
    AudioMagic named = AudioMagic::Unknown;
    for (size_t n = 0; n <= std::min<size_t>(size, 16); ++n) {
        const AudioMagic m = MagicOfStart(data, n);
        if (named != AudioMagic::Unknown && m != named)
            Fail("the first " + std::to_string(n) + " bytes say " + Name(m) + ", fewer said " +
                 Name(named));
        if (m != AudioMagic::Unknown) named = m;
    }

    const std::string folder = PrivateFolder();
    const std::string path = folder + "/start";
    if (AudioMagicOfFile(path) != AudioMagic::Unknown) Fail("a missing file has a format");
    const int descriptorsBefore = CountOpenDescriptors();
    const Bytes input(data, data + size);
    WriteWhole(path, input);
    const AudioMagic inFile = AudioMagicOfFile(path);
    CheckNoDescriptorLeft(descriptorsBefore);
    const uint8_t flac[] = {'f', 'L', 'a', 'C'};
    const bool flacAfterTag = whole == AudioMagic::Mp3 && size > 10 &&
                              std::search(input.begin() + 10, input.end(), std::begin(flac),
                                          std::end(flac)) != input.end();
    if (inFile != whole && !(inFile == AudioMagic::Flac && flacAfterTag))
        Fail(std::string("the file is taken for ") + Name(inFile) + ", its bytes for " +
             Name(whole));
    if (ReadWhole(path) != input) Fail("the file was changed");
    const std::vector<std::string> entries = FolderEntries(folder);
    if (entries.size() != 1)
        Fail("the folder holds " + std::to_string(entries.size()) + " entries");
    RemoveEntries(folder);
    return 0;
}
