#include "run/InputFormat.h"

#include <cstdio>

#include "conv/InputWidths.h"

namespace {

// KSDATAFORMAT_SUBTYPE_PCM, 00000001-0000-0010-8000-00aa00389b71, as the file stores it.
constexpr std::array<uint8_t, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint16_t kPcmTag = 1;
constexpr uint16_t kExtensibleTag = 0xFFFE;

std::string Guid(const std::array<uint8_t, 16>& g) {
    char text[40];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", g[3],
                  g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13],
                  g[14], g[15]);
    return text;
}

// Why `freq` is no usable rate, or empty: it must be a positive signed 32-bit number.
std::string RateProblem(int32_t freq) {
    return freq <= 0 ? "sample rate " + std::to_string(static_cast<uint32_t>(freq)) : "";
}

// Why the format tag (and an extensible chunk's sub-format) is not integer PCM, or empty.
std::string TagProblem(const SampleFormat& format) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "0x%04X", format.formatTag);
    if (format.formatTag == kExtensibleTag) {
        if (!format.subFormat)
            return "not PCM (format tag 0xFFFE without the sub-format that tag needs)";
        if (*format.subFormat != kPcmSubFormat)
            return "not PCM (format tag 0xFFFE, sub-format " + Guid(*format.subFormat) + ")";
    } else if (format.formatTag != kPcmTag) {
        return std::string("not PCM (format tag ") + tag + ")";
    }
    return "";
}

}  // namespace

int InputSampleBytes(const SampleFormat& format) {
    if (format.channelCount < 1) return 0;
    const int bytesPerSample = format.nblock / format.channelCount;
    if (format.nbit == 24 && bytesPerSample == 3) return 3;
    if (format.nbit == 16 && bytesPerSample == 2) return 2;
    if (format.decoded && format.nbit == 32 && bytesPerSample == 4) return 4;
    return 0;
}

InputFrame FrameOf(const SampleFormat& format) {
    return {format.channelCount, InputSampleBytes(format)};
}

bool ReaderTakesSamples(const SampleFormat& format) {
    SampleFormat own = format;
    own.decoded = false;
    return TagProblem(own).empty() && InputSampleBytes(own) > 0;
}

std::string EncodingProblem(const SampleFormat& format) {
    if (std::string problem = TagProblem(format); !problem.empty()) return problem;
    return RateProblem(format.freq);
}

Result InputSelectionOutcome(const SampleFormat& format) {
    if (format.channelCount != 2) return {Outcome::NotStereo};
    if (std::string problem = EncodingProblem(format); !problem.empty())
        return {Outcome::UnsupportedFormat, 0, std::move(problem)};
    if (InputSampleBytes(format) == 0) return {Outcome::UnsupportedFormat};
    return {};
}

Result ConversionRefusal(bool fourChannel, bool dataChunkFound, const SampleFormat& format) {
    if (!dataChunkFound) return {Outcome::NoDataChunk};
    if (format.channelCount < 1) return {Outcome::BadChannelCount};
    if (std::string problem = EncodingProblem(format); !problem.empty())
        return {Outcome::UnsupportedWidth, 0, std::move(problem)};
    if (InputSampleBytes(format) == 0) return {Outcome::UnsupportedWidth};
    if (fourChannel && format.channelCount != 2) return {Outcome::FourChannelNeedsStereo};
    return {};
}

Result PackedInputRefusal(bool fourChannel, const InputFrame& frame, int32_t freq) {
    if (frame.channelCount < 1) return {Outcome::BadChannelCount};
    if (std::string problem = RateProblem(freq); !problem.empty())
        return {Outcome::UnsupportedWidth, 0, std::move(problem)};
    if (!conv::TakesInputSampleBytes(frame.sampleBytes)) return {Outcome::UnsupportedWidth};
    if (fourChannel && frame.channelCount != 2) return {Outcome::FourChannelNeedsStereo};
    return {};
}
