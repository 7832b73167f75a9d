#include "DecodedKinds.h"

#include "AudioMagic.h"
#include "run/InputFormat.h"

namespace {

bool IsFloat(const SampleFormat& format) {
    constexpr uint16_t kFloatTag = 3, kExtensibleTag = 0xFFFE;
    if (format.formatTag == kFloatTag) return true;
    // The extensible tag's sub-format: the format tag in its first two bytes, then the
    // same ten bytes for every such GUID.
    return format.formatTag == kExtensibleTag && format.subFormat &&
           (*format.subFormat)[0] == kFloatTag && (*format.subFormat)[1] == 0;
}

// What the samples of a WAV file that the reader refuses are.
std::string WavSamples(const SampleFormat& format) {
    if (IsFloat(format)) return "float samples";
    if (std::string problem = EncodingProblem(format); !problem.empty()) return "samples " + problem;
    return std::to_string(format.nbit) + "-bit samples";
}

}  // namespace

std::optional<DecodedKind> KindToDecode(wav::ByteSource& file) {
    switch (AudioMagicOfBytes(file)) {
    case AudioMagic::Flac:
        return DecodedKind{"a FLAC file", std::nullopt};
    case AudioMagic::Ogg:
        return DecodedKind{"an Ogg file", std::nullopt};
    case AudioMagic::Mp3:
        return DecodedKind{"an MP3 file", std::nullopt};
    case AudioMagic::Aiff:
        return DecodedKind{"an AIFF file", std::nullopt};
    case AudioMagic::Unknown:
        break;
    }
    wav::Header header = wav::ReadHeader(file);
    const bool riff = header.riffId == "RIFF" || header.riffId == "RF64";
    if (!riff || header.formType != "WAVE" || !header.fmtFound || !header.dataChunkFound)
        return std::nullopt;  // no WAV file: the reader says why
    const SampleFormat format{header.formatTag,  header.subFormat,  header.sampleRate,
                              header.channels,   header.blockAlign, header.bitsPerSample};
    // A channel count or a rate that no conversion takes is refused as the reader's.
    if (format.channelCount < 1 || format.freq <= 0 || ReaderTakesSamples(format))
        return std::nullopt;
    return DecodedKind{"a WAV file of " + WavSamples(format), std::move(header)};
}
