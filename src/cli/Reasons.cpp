#include "Reasons.h"

#include <algorithm>
#include <cstring>

#include "AudioMagic.h"
#include "OptionTable.h"
#include "ShellWord.h"
#include "run/OutputName.h"

namespace {

// `input` as a decoder's argument: one that starts with '-' would be taken for an option.
std::string FileArgument(const std::string& input) {
    return ShellWord(input.rfind('-', 0) == 0 ? "./" + input : input);
}

// `input` with the extension of its file name (if any) replaced by ".wav": the name the
// decoder's WAV would have, which the default output name is made from.
std::string AsWavName(const std::string& input) {
    const size_t slash = input.rfind('/');
    const size_t dot = input.rfind('.');
    const bool extension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    return (extension ? input.substr(0, dot) : input) + ".wav";
}

// The 24-bit PCM WAV stream of any input ffmpeg decodes: 16-bit samples become 24-bit ones
// exactly, and 24 bits hold what a lossy or float decoder gives.
std::string FfmpegPipe(const std::string& input, const CliOptions& options,
                       const std::string& wavInput) {
    return "ffmpeg -i " + FileArgument(input) + " -c:a pcm_s24le -f wav - | " +
           CommandReadingStdin(options, wavInput);
}

bool IsFloat(const SampleFormat& format) {
    constexpr uint16_t kFloatTag = 3, kExtensibleTag = 0xFFFE;
    if (format.formatTag == kFloatTag) return true;
    // The extensible tag's sub-format: the format tag in its first two bytes, then the
    // same ten bytes for every such GUID.
    return format.formatTag == kExtensibleTag && format.subFormat &&
           (*format.subFormat)[0] == kFloatTag && (*format.subFormat)[1] == 0;
}

// A content refusal: the input opened, and what it holds is what the tool does not take.
bool RefusedForContent(Outcome outcome) {
    switch (outcome) {
    case Outcome::FmtNotFound:
    case Outcome::NoDataChunk:
    case Outcome::BadChannelCount:
    case Outcome::NotStereo:
    case Outcome::UnsupportedFormat:
    case Outcome::UnsupportedWidth:
    case Outcome::FourChannelNeedsStereo:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::string CommandReadingStdin(const CliOptions& options, const std::string& wavInput) {
    std::vector<const OptionRow*> repeated;
    for (const OptionRow& row : OptionTable())
        if (row.hintPlace > 0) repeated.push_back(&row);
    std::sort(repeated.begin(), repeated.end(),
              [](const OptionRow* a, const OptionRow* b) { return a->hintPlace < b->hintPlace; });
    std::string command = "s32conv-cli";
    for (const OptionRow* row : repeated)
        if (const std::optional<std::string> value = row->written(options))
            command.append(" ").append(Spelled(*row)).append(*value);
    // The output the options would have given the file: its name, in the folder of -d.
    if (options.mode != CliOptions::Mode::Inspect) {
        const std::string name = DefaultOutputName(
            wavInput, options.fourChannel ? OutputHolds::FourChannels : OutputHolds::SameChannels);
        std::string output = options.output.value_or(name);
        if (options.outputDir) output = OutputNameInFolder(*options.outputDir, name);
        command += " -o " + ShellWord(output);
    }
    return command + " -";
}

std::string Reason(const Result& result, const std::string& input, const std::string& output) {
    const OutcomeRow& row = RowOf(result.outcome);
    std::string line = (row.file == Concerns::Input ? input : output) + ": " +
                       (result.detail.empty() ? std::string(row.reason) : result.detail);
    if (result.error != 0) line += std::string(": ") + std::strerror(result.error);
    return line;
}

std::string NextStep(const Result& result, const CliOptions& options, const std::string& input,
                     const SampleFormat& format) {
    if (!RefusedForContent(result.outcome)) return "";
    const std::string wavInput = AsWavName(input);
    const std::string head = input + ": ";
    switch (AudioMagicOfFile(input)) {
    case AudioMagic::Flac:
        return head + "a FLAC file; convert what flac decodes: flac -dc " + FileArgument(input) +
               " | " + CommandReadingStdin(options, wavInput);
    case AudioMagic::Ogg:
        return head +
               "an Ogg file; convert what ffmpeg decodes: " + FfmpegPipe(input, options, wavInput);
    case AudioMagic::Mp3:
        return head +
               "an MP3 file; convert what ffmpeg decodes: " + FfmpegPipe(input, options, wavInput);
    case AudioMagic::Aiff:
        return head +
               "an AIFF file; convert what ffmpeg decodes: " + FfmpegPipe(input, options, wavInput);
    case AudioMagic::Unknown:
        break;
    }
    if (IsFloat(format))
        return head + "float samples: this tool takes integer ones; ffmpeg makes 24-bit ones: " +
               FfmpegPipe(input, options, input);
    const bool integerPcm = EncodingProblem(format).empty();
    if (integerPcm && format.nbit == 32 && format.channelCount > 0 &&
        format.nblock / format.channelCount == 4)
        return head + "already 32-bit: nothing to convert";
    return "";
}
